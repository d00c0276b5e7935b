// The program's component records and its strings, declared before WinMain.
// One translation unit keeps the registrars in their fixed order; the
// classes that later work brings have records without a factory until then.
#include "../framework/nx_frame.h"
#include "../engines/downloader_impl.h"
#include "../engines/dvd_playback_engine_impl.h"
#include "../engines/file_playback_engine.h"
#include "../engines/snapshot_writer.h"
#include "../engines/system_utilities_impl.h"
#include "app_instance_engine.h"
#include "multi_language_engine.h"
#include "program_strings.h"
#include "settings_store.h"

namespace {
// All eight records are defined before any registrar that takes one by reference; the unnamed
// namespace keeps the records and the registrars private to this file.
ComponentRecord multiLanguageRecord, settingsRecord, filePlaybackRecord, systemUtilitiesRecord, dvdPlaybackRecord,
    snapshotRecord, downloaderRecord, appInstanceRecord;

// Within one translation unit, namespace-scope objects are initialized in the order they are
// defined. So these five registrars run first, then the thirteen strings, then the last three
// registrars; moving a definition changes that order.
ComponentRegistrar multiLanguageRegistrar(multiLanguageRecord, COMPONENT_ID_MULTI_LANGUAGE_ENGINE,
                                          MultiLanguageEngineImpl::create);
ComponentRegistrar settingsRegistrar(settingsRecord, COMPONENT_ID_SETTINGS_STORE, SettingsStoreImpl::create);
ComponentRegistrar filePlaybackRegistrar(filePlaybackRecord, COMPONENT_ID_FILE_PLAYBACK_ENGINE,
                                         FilePlaybackEngineImpl::create);
ComponentRegistrar systemUtilitiesRegistrar(systemUtilitiesRecord, COMPONENT_ID_SYSTEM_UTILITIES,
                                            SystemUtilitiesImpl::create);
ComponentRegistrar dvdPlaybackRegistrar(dvdPlaybackRecord, COMPONENT_ID_DVD_PLAYBACK_ENGINE,
                                        DvdPlaybackEngineImpl::create);
}  // namespace

// Each \n below is the two characters backslash and n: a translation turns them into line breaks.
LocalizedString strError(programStringChain(), "Error");
// The strings are defined in the same order that program_strings.h declares them, and
// PROGRAM_STRING_COUNT counts them as thirteen.
LocalizedString strWarning(programStringChain(), "Warning");
// Adjacent literals join into one string at compile time, so each two-character backslash-n stays
// inside that single text.
LocalizedString strDvdErrorUnexpected(programStringChain(),
                                      "An unexpected error (possibly incorrectly authored content) \\nwas encountered. "
                                      "\\nCan't playback this DVD-Video disc. ");
LocalizedString strDvdErrorInvalidDvd10Disc(
    programStringChain(),
    "This DVD-Video disc is incorrectly authored for v1.0 of the spec. \\nCan't playback this disc. ");
LocalizedString strDvdErrorInvalidDiscRegion(
    programStringChain(),
    "This DVD-Video disc cannot be played, because it is not \\nauthored to play in the current system region. "
    "\\nThe region mismatch may be fixed by changing the \\nsystem region (with Zonetool.exe). ");
LocalizedString strDvdErrorLowParentalLevel(
    programStringChain(),
    "Player parental level is set lower than the lowest parental \\nlevel available in this DVD-Video content. "
    "\\nCannot playback this DVD-Video disc.");
LocalizedString strDvdErrorSystemDecoderRegions(
    programStringChain(),
    "No DVD-Video disc can be played on this system, because the system region does not match the decoder region. "
    "Please contact the manufacturer of this system.");
LocalizedString strDvdErrorDiscDecoderRegions(
    programStringChain(),
    "This DVD-Video disc cannot be played on this system, because it is \\nnot authored to be played in the "
    "installed decoder's region.");
// The three warnings, for open, seek and read, sit between the decoder-region error and the
// copy-protection errors; inserting a string anywhere shifts every later one in the chain.
LocalizedString strDvdWarningOpen(programStringChain(),
                                  "A file on the DVD disc could not be opened. Playback may not continue.");
LocalizedString strDvdWarningSeek(
    programStringChain(), "Could not move to a different part of a file on the DVD disc. Playback may not continue.");
LocalizedString strDvdWarningRead(programStringChain(),
                                  "Could not read part of a file on the DVD disc. Playback may not continue.");
LocalizedString strDvdErrorCopyProtection(programStringChain(),
                                          "This DVD-Video disc failed its copy protection check. "
                                          "\\nCan't playback this disc. ");
// This is the last string defined here, and program_strings.h declares it last as well.
LocalizedString strDvdErrorAnalogProtection(
    programStringChain(),
    "The analog copy protection this DVD-Video disc asks for could not be set up \\non the video output. "
    "\\nCan't playback this disc. ");

namespace {
// These three registrars are defined after every string, so they run only once all thirteen
// strings are constructed.
ComponentRegistrar snapshotRegistrar(snapshotRecord, COMPONENT_ID_SNAPSHOT_WRITER, SnapshotWriterImpl::create);
ComponentRegistrar downloaderRegistrar(downloaderRecord, COMPONENT_ID_DOWNLOADER, DownloaderImpl::create);
ComponentRegistrar appInstanceRegistrar(appInstanceRecord, COMPONENT_ID_APP_INSTANCE_ENGINE,
                                        AppInstanceEngineImpl::create);
}  // namespace
