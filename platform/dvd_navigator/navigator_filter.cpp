#include "platform/dvd_navigator/navigator_filter.h"

#include <dvdevcod.h>
#include <dvdmedia.h>

#include <algorithm>
#include <cstring>

#include "platform/dvd_navigator/core/subpicture_properties.h"
#include "platform/dvd_navigator/dvd_interfaces.h"
#include "platform/dvd_navigator/navigator_identity.h"

using namespace dvdnav;

namespace {
// The player's region; a disc that excludes it is refused.
constexpr int kPlayerRegion = 1;
constexpr REFERENCE_TIME kPtsTo100ns_num = 1000;
constexpr REFERENCE_TIME kPtsTo100ns_den = 9;

// More than the largest video buffer a main-level decoder fills before
// its first picture (224 KiB).
constexpr uint64_t kPrimeBytes = 256 * 1024;

// How far ahead of the clock the reader keeps.
constexpr REFERENCE_TIME kReaderLead = 10000000;

REFERENCE_TIME ptsSpan(uint64_t from, uint64_t to) {
    return to > from ? REFERENCE_TIME(to - from) * kPtsTo100ns_num / kPtsTo100ns_den : 0;
}
}  // namespace

CUnknown* WINAPI DvdNavigator::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new DvdNavigator(outer, phr);
    if (phr && FAILED(*phr)) {
        delete filter;
        return nullptr;
    }
    return filter;
}

DvdNavigator::DvdNavigator(IUnknown* outer, HRESULT* phr)
    : CBaseFilter(NAME("DVD Navigator"), outer, &filterLock_, CLSID_DvdNavigatorStandIn, phr) {
    HRESULT hr = S_OK;
    pins_[0] = new NavigatorPin(this, &filterLock_, &hr, kVideoPinName, MEDIASUBTYPE_MPEG2_VIDEO);
    pins_[1] = new NavigatorPin(this, &filterLock_, &hr, kAudioPinName, MEDIASUBTYPE_DOLBY_AC3);
    pins_[2] = new NavigatorPin(this, &filterLock_, &hr, kSubpicturePinName, MEDIASUBTYPE_DVD_SUBPICTURE);
    control2_ = new DvdControlObject(this);
    info2_ = new DvdInfoObject(this);
    control1_ = new DvdControl1Object(this);
    info1_ = new DvdInfo1Object(this);
    describeStreams(nullptr);
    readTestSwitches();
    if (phr && FAILED(hr)) *phr = hr;
}

void DvdNavigator::readTestSwitches() {
    // Tests of programs that create the navigator by its class id choose an
    // older or smaller navigator through QUINTARO_DVDNAV_HIDE, a list of
    // "version2" and "subpicture".
    WCHAR value[128] = {};
    const DWORD n = GetEnvironmentVariableW(L"QUINTARO_DVDNAV_HIDE", value, 128);
    if (n == 0 || n >= 128) return;
    const std::wstring list(value);
    if (list.find(L"version2") != std::wstring::npos) hideVersion2 = true;
    if (list.find(L"subpicture") != std::wstring::npos) hideSubpicture = true;
}

void DvdNavigator::describeStreams(const Disc* disc) {
    // The title set's picture: size from its resolution code and standard,
    // aspect from its attributes; NTSC 720x480 without a disc.
    int width = 720, height = 480;
    bool pal = false, wide = false;
    if (disc && !disc->titleSets.empty() && disc->usable[0]) {
        const VideoAttributes& v = disc->titleSets[0].titleStreams.video;
        pal = v.standard() == 1;
        wide = v.aspect() == 3;
        static const int widths[4] = {720, 704, 352, 352};
        width = widths[v.resolution() & 3];
        height = pal ? 576 : 480;
        if ((v.resolution() & 3) == 3) height /= 2;
    }
    MPEG2VIDEOINFO video{};
    video.hdr.AvgTimePerFrame = pal ? 400000 : 333667;
    video.hdr.dwPictAspectRatioX = wide ? 16 : 4;
    video.hdr.dwPictAspectRatioY = wide ? 9 : 3;
    video.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    video.hdr.bmiHeader.biWidth = width;
    video.hdr.bmiHeader.biHeight = height;
    video.dwProfile = 4;  // main profile
    video.dwLevel = 8;    // main level
    pins_[0]->setFormat(FORMAT_MPEG2Video, &video, sizeof video);
    WAVEFORMATEX audio{};
    audio.wFormatTag = 0x2000;  // AC-3
    audio.nChannels = 2;
    audio.nSamplesPerSec = 48000;
    audio.nAvgBytesPerSec = 192000 / 8;
    audio.nBlockAlign = 1;
    pins_[1]->setFormat(FORMAT_WaveFormatEx, &audio, sizeof audio);
}

DvdNavigator::~DvdNavigator() {
    stopReader();
    for (NavigatorPin*& pin : pins_) {
        delete pin;
        pin = nullptr;
    }
    delete control2_;
    delete info2_;
    delete control1_;
    delete info1_;
}

STDMETHODIMP DvdNavigator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IDvdControl2 && !hideVersion2) return GetInterface(static_cast<IDvdControl2*>(control2_), ppv);
    if (riid == IID_IDvdInfo2 && !hideVersion2) return GetInterface(static_cast<IDvdInfo2*>(info2_), ppv);
    if (riid == IID_IDvdControl) return GetInterface(static_cast<IDvdControl*>(control1_), ppv);
    if (riid == IID_IDvdInfo) return GetInterface(static_cast<IDvdInfo*>(info1_), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* DvdNavigator::GetPin(int index) { return index >= 0 && index < GetPinCount() ? pins_[index] : nullptr; }

LPAMOVIESETUP_FILTER DvdNavigator::GetSetupData() { return const_cast<LPAMOVIESETUP_FILTER>(&kDvdNavigatorSetup); }

HRESULT DvdNavigator::setDirectory(const std::wstring& path) {
    // The C library opens files by the ANSI code page's names.
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(n > 0 ? size_t(n) : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(std::strlen(narrow.c_str()));
    auto disc = std::make_unique<Disc>();
    openError_ = disc->open(narrow);
    directory = path;
    machine_.reset();
    disc_.reset();
    started_ = false;
    lastPalettePgc_ = nullptr;
    if (openError_ != DiscError::None) return E_INVALIDARG;
    disc_ = std::move(disc);
    machine_ = std::make_unique<PlaybackMachine>(*disc_);
    machine_->askParentalLevel = notifyParentalLevelChange;
    describeStreams(disc_.get());
    return S_OK;
}

void DvdNavigator::postEvents() {
    if (!machine_) return;
    while (!machine_->events.empty()) {
        MachineEvent e = machine_->events.front();
        machine_->events.pop_front();
        switch (e.kind) {
            case MachineEvent::DomainChange: NotifyEvent(EC_DVD_DOMAIN_CHANGE, e.value, 0); break;
            case MachineEvent::TitleChange: NotifyEvent(EC_DVD_TITLE_CHANGE, e.value, 0); break;
            case MachineEvent::ChapterStart: NotifyEvent(EC_DVD_CHAPTER_START, e.value, 0); break;
            case MachineEvent::NoFirstPlay: NotifyEvent(EC_DVD_NO_FP_PGC, 0, 0); break;
            case MachineEvent::Error: NotifyEvent(EC_DVD_ERROR, e.value, 0); break;
            case MachineEvent::Warning: NotifyEvent(EC_DVD_WARNING, e.value, 0); break;
            case MachineEvent::ParentalLevelChange:
                if (notifyParentalLevelChange) NotifyEvent(EC_DVD_PARENTAL_LEVEL_CHANGE, e.value, 0);
                break;
        }
    }
}

HRESULT DvdNavigator::commandDone(std::unique_lock<std::mutex>& held, bool ok, DWORD flags) {
    postEvents();
    if (!ok) return VFW_E_DVD_INVALIDDOMAIN;
    sendComposite();  // subtitles switched on or off take effect at once
    started_ = true;
    if (machine_->generation() != playedGeneration_) flushPending_ = true;
    changed_.notify_all();
    if ((flags & DVD_CMD_FLAG_Block) && readerRunning_) {
        uint32_t want = machine_->generation();
        // A parental question holds the reader until the caller answers.
        changed_.wait_for(held, std::chrono::seconds(3), [&] {
            return !readerRunning_ || (playedGeneration_ == want && readerAtGeneration_) ||
                   machine_->generation() != want || machine_->parentalLevelAsked();
        });
    }
    return S_OK;
}

void DvdNavigator::stillOff() {
    stillReleased_ = true;
    changed_.notify_all();
}

void DvdNavigator::setPaused(bool paused) {
    paused_ = paused;
    changed_.notify_all();
}

HRESULT DvdNavigator::playForwards(std::unique_lock<std::mutex>& held, double speed, DWORD flags) {
    if (!(speed > 0)) return E_INVALIDARG;
    setPaused(false);
    if (speed == scanSpeed_ || !hasDisc()) {
        scanSpeed_ = speed;
        return S_OK;
    }
    scanSpeed_ = speed;
    // What is queued was read at the old speed: play goes on from here.
    return commandDone(held, machine_->continueHere() || true, flags);
}

// --- state changes -------------------------------------------------------------

STDMETHODIMP DvdNavigator::Pause() {
    HRESULT hr;
    {
        CAutoLock hold(&filterLock_);
        REFERENCE_TIME now = 0;
        if (m_State == State_Running && SUCCEEDED(StreamTime(now)))
            pausePosition_ = now;
        else if (m_State == State_Stopped)
            pausePosition_ = timeline_;
        hr = CBaseFilter::Pause();
    }
    if (SUCCEEDED(hr)) startReader();
    return hr;
}

STDMETHODIMP DvdNavigator::Run(REFERENCE_TIME start) {
    HRESULT hr;
    {
        CAutoLock hold(&filterLock_);
        hr = CBaseFilter::Run(start);
    }
    if (SUCCEEDED(hr)) startReader();
    return hr;
}

STDMETHODIMP DvdNavigator::Stop() {
    stopReader();
    CAutoLock hold(&filterLock_);
    HRESULT hr = CBaseFilter::Stop();
    std::lock_guard<std::mutex> guard(mutex_);
    if (machine_ && resetOnStop) {
        machine_->stop();
        machine_->events.clear();
        started_ = false;
    }
    return hr;
}

void DvdNavigator::startReader() {
    startPropertyThread();
    std::lock_guard<std::mutex> hold(mutex_);
    if (readerRunning_) return;
    if (reader_.joinable()) reader_.join();
    readerRunning_ = true;
    readerDone_ = false;
    reader_ = std::thread([this] {
        readerLoop();
        readerDone_ = true;
    });
}

void DvdNavigator::stopReader() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        readerRunning_ = false;
        changed_.notify_all();
    }
    // A reader blocked on a full pin queue is let go by the pins.
    if (reader_.joinable()) {
        for (int attempt = 0; attempt < 500 && !readerDone_; ++attempt) {
            for (NavigatorPin* pin : pins_) pin->release();
            Sleep(10);
        }
        reader_.join();
    }
    stopPropertyThread();
}

// --- the reader ---------------------------------------------------------------

void DvdNavigator::flushAll() {
    for (NavigatorPin* pin : pins_) pin->flush();
}

void DvdNavigator::wakePins() {
    for (NavigatorPin* pin : pins_) pin->wake();
}

void DvdNavigator::sendTimeEvent(uint64_t ticks) {
    uint64_t second = ticks / 90000;
    if (second == lastTimeSecond_) return;
    lastTimeSecond_ = second;
    bool pal = machine_->pal();
    uint32_t frames = uint32_t(ticks % 90000 * (pal ? 25 : 30) / 90000);
    if (hmsfTimeEvents) {
        DVD_HMSF_TIMECODE tc{BYTE(second / 3600), BYTE(second / 60 % 60), BYTE(second % 60), BYTE(frames)};
        ULONG packed = 0;
        std::memcpy(&packed, &tc, 4);
        NotifyEvent(EC_DVD_CURRENT_HMSF_TIME, LONG_PTR(packed), pal ? DVD_TC_FLAG_25fps : DVD_TC_FLAG_30fps);
    } else {
        NotifyEvent(EC_DVD_CURRENT_TIME, LONG_PTR(dvdTimecodeFromTicks(ticks, pal)), 0);
    }
}

void DvdNavigator::tickClock() {
    DWORD now = GetTickCount();
    if (m_State != State_Running || paused_ || clockMark_ == 0) {
        clockMark_ = now ? now : 1;
        return;
    }
    clockMs_ += now - clockMark_;
    clockMark_ = now ? now : 1;
    if (clockMs_ < 1000) return;
    uint32_t seconds = clockMs_ / 1000;
    clockMs_ %= 1000;
    machine_->advanceClock(seconds);
    postEvents();
}

REFERENCE_TIME DvdNavigator::afterStill() const {
    REFERENCE_TIME now = 0;
    if (m_State == State_Running && SUCCEEDED(const_cast<DvdNavigator*>(this)->StreamTime(now))) return now + 2000000;
    return 0;
}

bool DvdNavigator::holdStill(std::unique_lock<std::mutex>& held, uint32_t generation, int seconds, uint32_t ptm) {
    stillReleased_ = false;
    NotifyEvent(EC_DVD_STILL_ON, machine_->hasButtons() ? FALSE : TRUE, seconds);
    const DWORD begin = GetTickCount();
    while (readerRunning_ && machine_->generation() == generation && !stillReleased_) {
        DWORD elapsed = GetTickCount() - begin;
        if (seconds >= 0 && elapsed >= DWORD(seconds) * 1000) break;
        tickClock();
        // The selection period may end during the still: its forced button
        // is pressed then, as if by the user.
        if (machine_->presentationTime(ptm + uint32_t(elapsed) * 90)) {
            queueHighlight(0, true);
            postEvents();
            break;
        }
        wakePins();
        changed_.wait_for(held, std::chrono::milliseconds(100));
    }
    NotifyEvent(EC_DVD_STILL_OFF, 0, 0);
    return readerRunning_ && machine_->generation() == generation;
}

const DvdNavigator::Shown* DvdNavigator::shownVobu(REFERENCE_TIME& now) {
    if (scanSpeed_ != 1.0) return nullptr;  // scan pictures carry no times
    if (m_State == State_Running) {
        if (FAILED(StreamTime(now))) return nullptr;
    } else if (m_State == State_Paused) {
        now = pausePosition_;
    } else {
        return nullptr;
    }
    const uint32_t generation = machine_->generation();
    const Shown* due = nullptr;
    const Shown* first = nullptr;
    for (const Shown& s : shown_) {
        if (s.generation != generation) continue;
        if (s.start <= now && (!due || s.start >= due->start)) due = &s;
        if (!first || s.start < first->start) first = &s;
    }
    // Nothing of this place is due yet: it is about to start.
    return due ? due : first;
}

uint64_t DvdNavigator::shownTitleTicks() {
    REFERENCE_TIME now = 0;
    const Shown* shown = shownVobu(now);
    if (!shown) return machine_->titleTicks();
    if (shown->start > now) return shown->titleTicks;
    uint64_t into = uint64_t(now - shown->start) * kPtsTo100ns_den / kPtsTo100ns_num;
    return shown->titleTicks + std::min(into, shown->length);
}

int DvdNavigator::shownChapter() {
    REFERENCE_TIME now = 0;
    const Shown* shown = shownVobu(now);
    return shown ? shown->chapter : machine_->currentChapter();
}

PlaybackMachine::Snapshot DvdNavigator::shownSnapshot() {
    PlaybackMachine::Snapshot snapshot = machine_->snapshot();
    REFERENCE_TIME now = 0;
    if (const Shown* shown = shownVobu(now)) {
        snapshot.place.cell = shown->cell;
        snapshot.sector = shown->sector;
        snapshot.cellTicks = shown->cellTicks;
    }
    return snapshot;
}

void DvdNavigator::keepPace(REFERENCE_TIME start, uint32_t generation) {
    // The reader keeps within a second of the clock (of the place where play
    // was paused, while paused), so that its place, and what the information
    // interfaces report, is the place on the screen and commands act at once.
    constexpr REFERENCE_TIME kLead = kReaderLead;
    REFERENCE_TIME last = -1;
    DWORD stuckSince = GetTickCount();
    for (;;) {
        REFERENCE_TIME now = 0;
        FILTER_STATE state = m_State;
        if (state == State_Running) {
            if (FAILED(StreamTime(now))) return;
        } else if (state == State_Paused) {
            now = pausePosition_;
        } else {
            return;
        }
        if (start - now <= kLead) return;
        // A clock that stands still (a renderer waiting for what the reader
        // holds back) must not hold the reader for good.
        if (now != last) {
            last = now;
            stuckSince = GetTickCount();
        } else if (state == State_Running && GetTickCount() - stuckSince > 500) {
            return;
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (!readerRunning_ || machine_->generation() != generation) return;
        }
        wakePins();
        Sleep(10);
    }
}

void DvdNavigator::readerLoop() {
    std::unique_lock<std::mutex> held(mutex_);
    auto endAll = [&] {
        for (NavigatorPin* pin : pins_) pin->pushEndOfStream();
        changed_.wait(held, [&] { return !readerRunning_; });
    };
    if (!hasDisc()) {
        NotifyEvent(EC_DVD_ERROR,
                    openError_ == DiscError::BadVersion ? DVD_ERROR_InvalidDVD1_0Disc : DVD_ERROR_Unexpected, 0);
        endAll();
        return;
    }
    if (disc_->vmg.excludedRegions & (1 << (kPlayerRegion - 1))) {
        NotifyEvent(EC_DVD_ERROR, DVD_ERROR_InvalidDiscRegion, 0);
        endAll();
        return;
    }
    if (!started_) {
        started_ = true;
        machine_->startFirstPlay();
        postEvents();
    }
    bool endSent = false;
    endQueued_ = false;
    audioEnded_ = false;
    bool first = true;
    clockMark_ = 0;
    shown_.clear();
    lastCompositeValue_ = -1;
    lastQueuedMenu_ = -1;
    lastPalettePgc_ = nullptr;
    while (readerRunning_) {
        wakePins();
        changed_.wait(held, [&] { return !readerRunning_ || (!paused_ && !machine_->parentalLevelAsked()); });
        if (!readerRunning_) break;
        CellPlan plan;
        if (machine_->domain() == Domain::Stop || !machine_->plan(plan)) {
            if (!endSent) {
                if (!endQueued_)
                    for (NavigatorPin* pin : pins_) pin->pushEndOfStream();
                endQueued_ = false;
                endSent = true;
            }
            playedGeneration_ = machine_->generation();
            readerAtGeneration_ = true;
            changed_.notify_all();
            uint32_t at = playedGeneration_;
            wakePins();
            changed_.wait(held, [&] { return !readerRunning_ || machine_->generation() != at; });
            continue;
        }
        if (endQueued_) {
            // Left during the wait at the end: the flush below clears the end.
            endQueued_ = false;
            endSent = true;
        }
        if (first || endSent || machine_->generation() != playedGeneration_) {
            // The disc's own course (a post command, the next chain) plays on
            // seamlessly; a command that leaves the place drops what is queued.
            if (!first && (flushPending_ || endSent)) {
                flushAll();
                audioEnded_ = false;
                dropTimedProperties();
                // Continue the time line from the present, so that the renderers
                // neither wait for nor drop what follows a jump. Not from where
                // the reader was: it ran ahead of the clock (by its lead, by a
                // whole menu cell before a still), and the new place would
                // start seconds late.
                REFERENCE_TIME now = 0;
                if (m_State == State_Running && SUCCEEDED(StreamTime(now))) timeline_ = now + 2000000;
            }
            if (first || flushPending_ || endSent) {
                for (NavigatorPin* pin : pins_) pin->pushNewSegment();
                // The video decoder takes a new segment on its subpicture
                // input as one on its video: delivered after the first
                // video packs, it would restart the picture under way.
                // The time line taken from the clock above moves on by the wait.
                const bool fromClock = !first && (flushPending_ || endSent) && m_State == State_Running;
                const DWORD waitBegin = GetTickCount();
                if (pins_[2]->IsConnected()) pins_[2]->waitIdle(std::chrono::milliseconds(250));
                if (fromClock) timeline_ += REFERENCE_TIME(GetTickCount() - waitBegin) * 10000;
                videoBytes_ = 0;
            }
            flushPending_ = false;
            playedGeneration_ = machine_->generation();
            first = false;
            endSent = false;
        }
        readerAtGeneration_ = true;
        changed_.notify_all();
        playCell(held);
    }
}

bool DvdNavigator::playCell(std::unique_lock<std::mutex>& held) {
    CellPlan plan;
    if (!machine_->plan(plan)) return false;
    const uint32_t generation = machine_->generation();
    sendPalette(timeline_);
    queueComposite(timeline_);
    VobSet vobs;
    if (!vobs.open(disc_->folder, plan.titleSet, plan.menuVob) || plan.lastSector >= vobs.sectors()) {
        NotifyEvent(EC_DVD_WARNING, DVD_WARNING_Open, 0);
        machine_->stop();
        postEvents();
        return false;
    }
    int audio = machine_->audioSubstream();
    int subpicture = machine_->subpictureSubstream();
    // Scanning: the first reference picture of every skip-th VOBU, untimed,
    // one each pace; no sound, no subpictures, no VOBU stills.
    if (machine_->domain() != Domain::Title) scanSpeed_ = 1.0;  // menus play at their own pace
    const double scan = scanSpeed_ > 1.0 ? scanSpeed_ : 0.0;
    const uint32_t skip = scan ? std::max(1u, uint32_t(scan / 2)) : 1;
    uint32_t referenceEnd = 0, vobuLast = 0;
    DWORD pace = 0;
    REFERENCE_TIME cellStart = timeline_;
    bool haveOrigin = false;
    uint64_t origin = 0, lastEnd = 0, skipped = 0;
    bool discontinuity[3] = {true, true, true};
    bool readError = false, soundSent = false;
    held.unlock();
    uint8_t pack[kPackBytes];
    for (uint32_t sector = plan.startSector; sector <= plan.lastSector; ++sector) {
        // Every pass, whichever way the last one went on (a skipped VOBU, a
        // pack of no pin): a racy peek, confirmed under the lock, ending the
        // cell as a navigation pack of another generation does.
        if (!readerRunning_ || machine_->generation() != generation) {
            held.lock();
            if (!readerRunning_ || machine_->generation() != generation) return false;
            held.unlock();
        }
        if (scan && vobuLast && sector > referenceEnd) {
            // The picture is out: wait the pace, then on to the VOBU skip
            // VOBUs ahead (by the navigation packs' end addresses).
            wakePins();
            held.lock();
            changed_.wait_for(held, std::chrono::milliseconds(pace),
                              [&] { return !readerRunning_ || machine_->generation() != generation; });
            if (!readerRunning_ || machine_->generation() != generation) return false;
            held.unlock();
            uint64_t next = uint64_t(vobuLast) + 1;
            for (uint32_t k = 1; k < skip && next <= plan.lastSector; ++k) {
                NavPack ahead;
                if (!vobs.read(uint32_t(next), pack) || !parseNavPack(pack, ahead) || !ahead.vobuEnd) break;
                next = sectorAfterVobu(uint32_t(next), ahead.vobuEnd);
            }
            vobuLast = 0;
            if (next > plan.lastSector) break;
            sector = uint32_t(next);
        }
        if (!vobs.read(sector, pack)) {
            readError = true;
            break;
        }
        PackInfo info = classifyPack(pack);
        if (info.kind == PackKind::Navigation) {
            NavPack nav;
            if (!parseNavPack(pack, nav)) continue;
            uint64_t cellTicks = bcdToTicks(nav.cellElapsed);
            uint64_t length = nav.endPtm > nav.startPtm ? nav.endPtm - nav.startPtm : 0;
            // Sector arithmetic in 64 bits, bounded by the cell: an end
            // address never sends the reader back.
            const uint64_t vobuAfter = sectorAfterVobu(sector, nav.vobuEnd);
            if (plan.seekTicks && cellTicks + length <= plan.seekTicks && nav.vobuEnd > 0 &&
                vobuAfter <= uint64_t(plan.lastSector) + 1) {
                // Time play: VOBUs before the wanted time are skipped, and the
                // time line goes on from the first one played.
                sector = uint32_t(vobuAfter - 1);
                skipped += length;
                continue;
            }
            if (scan) {
                const uint32_t reference =
                    nav.firstRefEnd && nav.firstRefEnd <= nav.vobuEnd ? nav.firstRefEnd : nav.vobuEnd;
                vobuLast = uint32_t(std::min<uint64_t>(vobuAfter - 1, plan.lastSector));
                referenceEnd = uint32_t(std::min<uint64_t>(uint64_t(sector) + reference, plan.lastSector));
                uint64_t ms = (length ? length : 45000) / 90;
                pace = DWORD(double(ms) * skip / scan);
            }
            // In a cell of VOBU stills, the VOBU before this one holds first.
            const bool holdPrevious = haveOrigin && plan.vobuStill && !scan;
            if (!haveOrigin) {
                origin = nav.startPtm;
                haveOrigin = true;
            }
            held.lock();
            if (!readerRunning_ || machine_->generation() != generation) return false;
            if (holdPrevious) {
                if (!holdStill(held, generation, -1, uint32_t(lastEnd))) return false;
                REFERENCE_TIME next = cellStart + ptsSpan(origin, nav.startPtm);
                REFERENCE_TIME resume = afterStill();
                if (resume > next) cellStart += resume - next;
            }
            lastEnd = std::max<uint64_t>(lastEnd, nav.endPtm);
            int before = machine_->hasButtons() ? machine_->selectedButton() : 0;
            machine_->setHighlight(nav.highlight);
            machine_->setReadPosition(sector, cellTicks);
            machine_->setVobuOperations(nav.prohibitedOps);
            shown_.push_back({cellStart + ptsSpan(origin, nav.startPtm), plan.timeBefore + cellTicks, length,
                              generation, machine_->currentChapter(), machine_->place().cell, sector, cellTicks});
            if (shown_.size() > 64) shown_.pop_front();
            tickClock();
            // The highlight belongs to this VOBU's pictures: it changes when
            // they are shown, not now (the reader runs up to a second ahead).
            const REFERENCE_TIME shownAt = cellStart + ptsSpan(origin, nav.startPtm);
            if (machine_->presentationTime(nav.startPtm)) {
                queueHighlight(shownAt, true);
                postEvents();
            }
            if (machine_->generation() != generation) return false;
            int after = machine_->hasButtons() ? machine_->selectedButton() : 0;
            if (nav.highlight.status == 1 || after != before || after != lastHighlightButton_)
                queueHighlight(shownAt, false);
            audio = machine_->audioSubstream();
            subpicture = machine_->subpictureSubstream();
            if (machine_->domain() == Domain::Title) sendTimeEvent(plan.timeBefore + cellTicks);
            held.unlock();
            continue;
        }
        int pin = -1;
        if (info.kind == PackKind::Video)
            pin = 0;
        else if (info.kind == PackKind::Audio && info.substream == audio)
            pin = 1;
        else if (info.kind == PackKind::Subpicture && info.substream == subpicture)
            pin = 2;
        if (pin < 0 || (scan && pin != 0)) continue;
        if (pin == 1 && audioEnded_) {
            // Sound again after a silent cell, the disc's own course between.
            pins_[1]->flush();
            pins_[1]->pushNewSegment();
            audioEnded_ = false;
        }
        bool timed = info.hasPts && haveOrigin && !scan;
        REFERENCE_TIME start = timed ? cellStart + ptsSpan(origin, info.pts) : 0;
        // Until the video decoder holds a full buffer of a new place it shows
        // nothing, and a paused graph would wait for that picture for ever.
        if (timed && videoBytes_ >= kPrimeBytes) keepPace(start, generation);
        if (pins_[pin]->push(pack, timed, start, discontinuity[pin])) {
            discontinuity[pin] = false;
            if (pin == 0) videoBytes_ += kPackBytes;
            if (pin == 1) soundSent = true;
        }
        if (machine_->generation() != generation || !readerRunning_)
            break;  // a racy peek; checked under the lock below
    }
    if (!scan && !readError && !soundSent && !audioEnded_ && machine_->domain() != Domain::Title) {
        pins_[1]->pushEndOfStream();
        audioEnded_ = true;
    }
    wakePins();
    held.lock();
    if (!readerRunning_ || machine_->generation() != generation) return false;
    (void)skipped;
    // The next cell starts where this one's playback time ends (its last
    // VOBU's end time as a fallback), so that times run on across cells.
    if (scan)
        timeline_ = std::max(cellStart, afterStill());  // the cell took its scan's time, not its own
    else if (plan.length && plan.startSector == plan.firstSector && !plan.seekTicks)
        timeline_ = cellStart + REFERENCE_TIME(plan.length) * kPtsTo100ns_num / kPtsTo100ns_den;
    else if (haveOrigin)
        timeline_ = cellStart + ptsSpan(origin, lastEnd);
    if (readError) {
        NotifyEvent(EC_DVD_WARNING, DVD_WARNING_Read, 0);
    } else {
        // The last VOBU of a VOBU-still cell holds, then the cell's still:
        // each until its time runs out, a button or command moves play on,
        // or the application lets it go.
        if (plan.vobuStill && haveOrigin) {
            if (!holdStill(held, generation, -1, uint32_t(lastEnd))) return false;
            timeline_ = std::max(timeline_, afterStill());
        }
        if (plan.stillTime) {
            if (!holdStill(held, generation, plan.stillTime == 255 ? -1 : plan.stillTime, uint32_t(lastEnd)))
                return false;
            // The clock ran on during the still: what follows starts from now.
            timeline_ = std::max(timeline_, afterStill());
        }
    }
    // At the end of the disc the stop domain waits for the screen: a host
    // stops the graph on it, and the last second read would never be shown.
    if (!scan && endsInStop()) {
        // The renderers play out what they hold meanwhile.
        for (NavigatorPin* pin : pins_) pin->pushEndOfStream();
        endQueued_ = true;
        held.unlock();
        keepPace(timeline_ + kReaderLead, generation);
        held.lock();
        if (!readerRunning_ || machine_->generation() != generation) return false;
    }
    machine_->cellDone();
    postEvents();
    return true;
}

bool DvdNavigator::endsInStop() const {
    dvdnav::PlaybackMachine probe(*machine_);
    probe.cellDone();
    return probe.domain() == Domain::Stop;
}
