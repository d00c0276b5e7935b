/*
 * The sample that our allocator hands out: a fixed slice of the allocator's block plus the state
 * one use of it carries. Each setter writes a field and sets its bit in flags_, and each getter
 * reports a value only while that bit is set, so clearing a bit is how a value is withdrawn. The
 * media-time bit shares flags_ with the AM_SAMPLE_* bits but is masked out of what IMediaSample2
 * reports and refused in what it accepts. The reference count is 0 until the allocator sets it to
 * 1 on handing the sample out, and the last Release empties the sample and gives it back through
 * ReleaseBuffer.
 */
#include "dshow/media_sample.h"

#include <cstddef>
#include <cstring>

#include "dshow/media_type.h"

namespace {

// Beside the AM_SAMPLE_* flags, kept in the same word but never shown.
constexpr DWORD kMediaTimeValid = 0x20;
// The flags a caller may set through SetProperties.
constexpr DWORD kSettableFlags = 0x1FF & ~kMediaTimeValid;

// Whether the first `bytes` bytes of the properties hold the field at offset.
bool holds(DWORD bytes, size_t offset, size_t size) { return offset + size <= bytes; }
// Example: with 12 bytes, dwSampleFlags at offset 8 with size 4 is held, since 12 <= 12, but
// lActual at offset 12 is not.
#define HOLDS(bytes, field) holds(bytes, offsetof(AM_SAMPLE2_PROPERTIES, field), sizeof(AM_SAMPLE2_PROPERTIES::field))

}  // namespace

// The buffer and its size are fixed for the sample's life; GetProperties reports them, and
// SetProperties accepts them only unchanged.
CMediaSample::CMediaSample(IMemAllocator* allocator, BYTE* buffer, long size)
    : allocator_(allocator), buffer_(buffer), size_(size) {}

// Runs when the allocator frees its memory; a media type still held is freed here.
CMediaSample::~CMediaSample() {
    if (type_) DeleteMediaType(type_);
}

// Zeroing flags_ withdraws times, media times and discontinuity alike, because the getters read
// the stored values only under their bits; the values themselves stay in their fields.
void CMediaSample::clear() {
    if (type_) DeleteMediaType(type_);
    type_ = nullptr;
    flags_ = 0;
    typeFlags_ = 0;
    streamId_ = AM_STREAM_MEDIA;
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

// The allocator's ReleaseBuffer accepts the sample only once references() is 0, which is why the
// count is decremented before the call.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
        // Cleared before being handed back, so the next GetBuffer gets a sample with no flags,
        // type or stream id left over.
        clear();
        // May free this sample and its allocator: nothing of it is read after.
        allocator_->ReleaseBuffer(this);
    }
    return ULONG(left);
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
}

STDMETHODIMP_(long) CMediaSample::GetSize() { return size_; }

// Example: after SetTime with start 1000 and a null stop, only TIMEVALID is set, so this gives
// start 1000, stop 1001 and VFW_S_NO_STOP_TIME.
STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (!start || !stop) return E_POINTER;
    if (flags_ & AM_SAMPLE_STOPVALID) {
        *start = start_;
        *stop = stop_;
        return S_OK;
    }
    if (!(flags_ & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *stop = start_ + 1;
    return VFW_S_NO_STOP_TIME;
}

// A null start withdraws both times whatever stop is; a null stop stores start_+1, so
// GetProperties still reports a stop one unit past the start.
STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (!start) {
        flags_ &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    start_ = *start;
    flags_ |= AM_SAMPLE_TIMEVALID;
    if (stop) {
        stop_ = *stop;
        flags_ |= AM_SAMPLE_STOPVALID;
    } else {
        stop_ = start_ + 1;
        flags_ &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() { return (flags_ & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE; }
STDMETHODIMP CMediaSample::SetSyncPoint(BOOL on) {
    setFlag(AM_SAMPLE_SPLICEPOINT, on != FALSE);
    return S_OK;
}
STDMETHODIMP CMediaSample::IsPreroll() { return (flags_ & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE; }
STDMETHODIMP CMediaSample::SetPreroll(BOOL on) {
    setFlag(AM_SAMPLE_PREROLL, on != FALSE);
    return S_OK;
}
STDMETHODIMP CMediaSample::IsDiscontinuity() { return (flags_ & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE; }
STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL on) {
    setFlag(AM_SAMPLE_DATADISCONTINUITY, on != FALSE);
    return S_OK;
}

STDMETHODIMP_(long) CMediaSample::GetActualDataLength() { return actual_; }
STDMETHODIMP CMediaSample::SetActualDataLength(long length) {
    // Lengths from 0 up to size_ are accepted; anything else is refused and changes nothing.
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    actual_ = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    // A type is reported only while TYPECHANGED is set and one is stored; the caller receives its
    // own task-allocated copy to free with DeleteMediaType.
    if (!(flags_ & AM_SAMPLE_TYPECHANGED) || !type_) return S_FALSE;
    *type = CreateMediaType(type_);
    return *type ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
    if (!type) {
        if (type_) DeleteMediaType(type_);
        type_ = nullptr;
        flags_ &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    // The copy is made before the old type is freed, so running out of memory leaves the previous
    // type and flag as they were.
    AM_MEDIA_TYPE* copy = CreateMediaType(type);
    if (!copy) return E_OUTOFMEMORY;
    if (type_) DeleteMediaType(type_);
    type_ = copy;
    flags_ |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop) {
    if (!start || !stop) return E_POINTER;
    if (!(flags_ & kMediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = mediaStart_;
    *stop = mediaStop_;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop) {
    if (!start) {
        flags_ &= ~kMediaTimeValid;
        return S_OK;
    }
    // A start without a stop is refused before any field is written.
    if (!stop) return E_POINTER;
    mediaStart_ = *start;
    mediaStop_ = *stop;
    flags_ |= kMediaTimeValid;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    // cbData tells how many bytes were written: the smaller of the caller's size and the whole
    // structure. Example: 12 bytes gives cbData 12, the type-specific flags and the sample flags.
    props.cbData = cbProperties < sizeof(props) ? cbProperties : DWORD(sizeof(props));
    props.dwTypeSpecificFlags = typeFlags_;
    props.dwSampleFlags = flags_ & ~kMediaTimeValid;
    props.lActual = actual_;
    props.tStart = start_;
    props.tStop = stop_;
    props.dwStreamId = streamId_;
    // This points at the sample's own copy, which SetMediaType, SetProperties, clear and the
    // destructor free; it is not a new allocation.
    props.pMediaType = (flags_ & AM_SAMPLE_TYPECHANGED) ? type_ : nullptr;
    props.pbBuffer = buffer_;
    props.cbBuffer = size_;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    // A block no larger than the leading cbData field names no property, so the call succeeds
    // without reading anything.
    if (cbProperties <= offsetof(AM_SAMPLE2_PROPERTIES, cbData) + sizeof(DWORD)) return S_OK;
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props{};
    std::memcpy(&props, pbProperties, cbProperties < sizeof(props) ? cbProperties : sizeof(props));
    // Sizes beyond the structure are refused only after the copy, so that the caller's cbData can
    // be read first.
    if (cbProperties > sizeof(props) || props.cbData > sizeof(props)) return E_INVALIDARG;
    // No more than the caller says it filled in.
    const DWORD bytes = props.cbData < cbProperties ? props.cbData : cbProperties;

    // Every check before the first change, so a refused call changes nothing.
    const DWORD newFlags = HOLDS(bytes, dwSampleFlags) ? props.dwSampleFlags : (flags_ & ~kMediaTimeValid);
    // Flags outside the settable mask, the media-time bit among them, are refused.
    if (HOLDS(bytes, dwSampleFlags) && (props.dwSampleFlags & ~kSettableFlags)) return E_INVALIDARG;
    // Example: cbData 12 with dwSampleFlags set to AM_SAMPLE_TIMEVALID on a sample that has no
    // start time is refused here, because tStart lies past the 12 bytes.
    if ((newFlags & AM_SAMPLE_TIMEVALID) && !(flags_ & AM_SAMPLE_TIMEVALID) && !HOLDS(bytes, tStart))
        return E_INVALIDARG;
    if ((newFlags & AM_SAMPLE_STOPVALID) && !(flags_ & AM_SAMPLE_STOPVALID) && !HOLDS(bytes, tStop))
        return E_INVALIDARG;
    // The buffer pointer and size may be given as zero or as they already are, but never changed.
    if (HOLDS(bytes, pbBuffer) && props.pbBuffer && props.pbBuffer != buffer_) return E_INVALIDARG;
    if (HOLDS(bytes, cbBuffer) && props.cbBuffer && props.cbBuffer != size_) return E_INVALIDARG;
    if (HOLDS(bytes, lActual) && (props.lActual < 0 || props.lActual > size_)) return E_INVALIDARG;
    AM_MEDIA_TYPE* newType = nullptr;
    // A type is taken only when the block reaches pMediaType and the new flags say TYPECHANGED; in
    // that case a null pointer is an error.
    const bool typeGiven = HOLDS(bytes, pMediaType) && (newFlags & AM_SAMPLE_TYPECHANGED);
    if (typeGiven) {
        if (!props.pMediaType) return E_POINTER;
        // The copy comes before any field changes, so an allocation failure still leaves the
        // sample untouched.
        newType = CreateMediaType(props.pMediaType);
        if (!newType) return E_OUTOFMEMORY;
    }

    if (HOLDS(bytes, dwTypeSpecificFlags)) typeFlags_ = props.dwTypeSpecificFlags;
    // The media-time bit is carried over from before, since this interface cannot see or set it.
    flags_ = newFlags | (flags_ & kMediaTimeValid);
    if (HOLDS(bytes, lActual)) actual_ = props.lActual;
    if (HOLDS(bytes, tStart)) start_ = props.tStart;
    if (HOLDS(bytes, tStop)) stop_ = props.tStop;
    if (HOLDS(bytes, dwStreamId)) streamId_ = props.dwStreamId;
    if (typeGiven) {
        // The old type is freed only now, after every check has passed and the new copy exists.
        if (type_) DeleteMediaType(type_);
        type_ = newType;
    }
    // The flag tells whether a type is there, whatever the caller said.
    setFlag(AM_SAMPLE_TYPECHANGED, type_ != nullptr);
    return S_OK;
}
