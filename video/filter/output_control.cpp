/*
 * Wraps the vfilter output routines so that each one reads and writes the process-wide records
 * under outputSettingsLock, so a host setter and a frame conversion never interleave.
 * selectOutputFormat and updateOutputGeometry fill outputGeometry, and setPictureAdjust fills the
 * adjust constants. convertOutputFrame and the logo stamps then read both, together with the
 * picture size and stride adjust. The logo's timing comes from a replaceable tick source that
 * defaults to the system tick count.
 */
#include "video/filter/output_control.h"

#include "video/engine/cpu_detection.h"
#include "video/engine/engine_state.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"
#include "video/filter/filter_records.h"
#include "video/filter/output_types.h"

namespace {

DWORD systemTick() { return GetTickCount(); }
TickSource tickSource = systemTick;
uint32_t logoTick() { return tickSource(); }

// Snapshot of the settings the converter choice depends on, including the CPU level and whether
// film detection allows blending.
vfilter::ConverterSettings currentSettings() {
    return vfilter::ConverterSettings{inputPictureFormat.width,       inputPictureFormat.height,
                                      presentationSettings.flip != 0, presentationSettings.deinterlaceMode,
                                      filmDetectState.blendAllowed,   mpeg2::cpuLevel()};
}

// Describes the output buffer for the logo, with its row pitch taken from the geometry plus the
// host's stride adjust.
vfilter::LogoTarget logoTarget(BYTE* buffer, size_t bufferSize) {
    return vfilter::LogoTarget{outputGeometry.outputFormat,
                               vfilter::rowPitchInBytes(outputGeometry, presentationSettings.strideAdjust),
                               inputPictureFormat.width,
                               inputPictureFormat.height,
                               buffer,
                               bufferSize};
}

}  // namespace

void selectOutputFormat(const AM_MEDIA_TYPE* type) {
    CAutoLock lock(&outputSettingsLock);
    vfilter::OutputTypeInfo info{};
    // A null type, or one isAcceptableOutputType refuses, passes null, so the current format is
    // kept and only geometry and converter are redone.
    const bool take = type && isAcceptableOutputType(*type);
    if (take) info = outputTypeInfo(*type);
    vfilter::selectOutputFormat(outputGeometry, take ? &info : nullptr, currentSettings(), pictureAdjustConstants,
                                vfilter::outputConverterTable(mpeg2::kernelLevel()));
}

void updateOutputGeometry() {
    CAutoLock lock(&outputSettingsLock);
    vfilter::updateOutputGeometry(outputGeometry, presentationSettings.flip != 0, inputPictureFormat.width,
                                  inputPictureFormat.height);
}

void setPictureAdjust(BYTE contrast, BYTE brightness) {
    CAutoLock lock(&outputSettingsLock);
    vfilter::setPictureAdjust(pictureAdjustConstants, contrast, brightness);
}

void convertOutputFrame(mpeg2::FramePlanes planes, BYTE* buffer, size_t bufferSize) {
    // Null planes or a missing luma plane leave the buffer untouched.
    if (!planes || !planes[0]) return;
    CAutoLock lock(&outputSettingsLock);
    const vfilter::DecodedFrame frame{planes[0], planes[1], planes[2],
                                      static_cast<uint32_t>(mpeg2::frameGeometry.codedWidth),
                                      static_cast<uint32_t>(mpeg2::frameGeometry.codedHeight)};
    vfilter::convertFrame(outputGeometry, pictureAdjustConstants, frame, inputPictureFormat.width,
                          inputPictureFormat.height, presentationSettings.strideAdjust, buffer, bufferSize);
}

void stampLogoAlways(BYTE* buffer, size_t bufferSize) {
    CAutoLock lock(&outputSettingsLock);
    vfilter::stampLogo(logoTarget(buffer, bufferSize));
}

void stampLogoIfDue(BYTE* buffer, size_t bufferSize) {
    CAutoLock lock(&outputSettingsLock);
    vfilter::stampLogoIfDue(logoState, logoTick, logoTarget(buffer, bufferSize));
}

// Passing null restores the system tick.
void setLogoTickSource(TickSource source) { tickSource = source ? source : systemTick; }
