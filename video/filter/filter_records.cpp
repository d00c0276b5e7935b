/*
 * Defines the single process-wide decoding records, the active-filter pointer and the
 * output-settings lock declared in the header.
 */
#include "video/filter/filter_records.h"

InputPictureFormat inputPictureFormat;
PresentationSettings presentationSettings;
vfilter::FilmDetectState filmDetectState;
VideoStreamState videoStreamState;
vfilter::OutputGeometry outputGeometry;
vfilter::PictureAdjustConstants pictureAdjustConstants{};
vfilter::LogoState logoState;
VideoDecoderFilter* volatile activeFilter = nullptr;
CCritSec outputSettingsLock;
