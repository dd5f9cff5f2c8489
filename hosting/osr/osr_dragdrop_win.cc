/*
 * Bridges the browser engine's drag data and OLE drag-and-drop in both directions. OleDropTarget
 * receives OLE's events over the window, maps screen points to client pixels and forwards them to
 * an OsrDragEvents callback, converting between DROPEFFECT and CEF operation bits each way.
 * StartDragging converts the engine's data into an OleDataObject, pairs it with an OleDropSource
 * and runs DoDragDrop. While that loop runs, current_drag_data_ holds a clone, so a drag
 * re-entering this same window reuses it instead of converting back. OleDataObject owns its
 * HGLOBAL media and hands out copies, OleFormatEnumerator lists its formats, and
 * DataObjectToDragData reads text, URLs, CF_HTML and file lists from any foreign data object.
 */
#include "hosting/osr/osr_dragdrop_win.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include <boost/locale/encoding_utf.hpp>

#include "hosting/osr/memory_write_stream.h"
#include "hosting/osr/osr_cf_html.h"
#include "platform/cef/cef_logging.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Size, in wide characters, of the buffer each dropped file path is read into.
constexpr size_t kMaxFileName = 4096;

// Windows returns the same id for the same format name, so these ids can be compared directly
// against a FORMATETC's cfFormat.
struct DragFormats {
  UINT html;
  UINT moz_url;
  UINT file_descriptor;
  UINT file_contents;
};

// Registered once per process.
const DragFormats& Formats() {
  // A function-local static is initialised once and thread-safely, so the four registrations run
  // only on first use.
  static const DragFormats formats = {RegisterClipboardFormatW(L"HTML Format"),
                                      RegisterClipboardFormatW(L"text/x-moz-url"),
                                      RegisterClipboardFormatW(L"FileGroupDescriptorW"),
                                      RegisterClipboardFormatW(L"FileContents")};
  return formats;
}

std::u16string ToUtf16(const std::string& utf8) {
  return boost::locale::conv::utf_to_utf<char16_t>(utf8);
}

std::string FromUtf16(const std::u16string& utf16) {
  return boost::locale::conv::utf_to_utf<char>(utf16);
}

// Returns a fixed, zero-initialised global block holding a copy of `bytes`, or null when
// allocation fails. The caller owns the block until AddEntry hands it to a STGMEDIUM, which the
// data object later frees.
HGLOBAL BlockOf(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  if (void* data = GlobalLock(block)) {
    // The guard skips memcpy for empty input, where `bytes` need not point anywhere.
    if (size) std::memcpy(data, bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

// UTF-16 text with its terminating zero.
HGLOBAL Utf16Block(const std::string& utf8) {
  // For example, "hé" becomes two UTF-16 units, so the block is (2 + 1) * 2 = 6 bytes, with the
  // last two zero.
  const std::u16string text = ToUtf16(utf8);
  return BlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void AddEntry(std::vector<FORMATETC>& formats, std::vector<STGMEDIUM>& media, UINT format,
              HGLOBAL block) {
  // A null block from a failed allocation adds nothing. This keeps formats and media the same
  // length and index-aligned, which OleDataObject::Find relies on.
  if (!block) return;
  // An lindex of -1 asks for the whole content, which is what an HGLOBAL entry carries.
  formats.push_back(FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                              TYMED_HGLOBAL});
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  medium.pUnkForRelease = nullptr;
  media.push_back(medium);
}

// GetData returns this copy rather than the stored block: the receiver releases what it gets,
// while the data object must keep serving later requests. It returns null when the source cannot
// be locked.
HGLOBAL CopyBlock(HGLOBAL source) {
  const SIZE_T size = GlobalSize(source);
  const void* from = GlobalLock(source);
  if (!from) return nullptr;
  // GlobalSize can report more than was first requested, so the copy may carry trailing bytes past
  // the original payload.
  HGLOBAL copy = GlobalAlloc(GMEM_FIXED, size);
  if (copy) {
    if (void* to = GlobalLock(copy)) {
      if (size) std::memcpy(to, from, size);
      GlobalUnlock(copy);
    }
  }
  GlobalUnlock(source);
  return copy;
}

// A text of code units of type T read from a block, up to the first zero or the block's end.
template <class Char>
std::basic_string<Char> TextOf(const void* data, SIZE_T size) {
  // A trailing odd byte is dropped: a 7-byte block read as char16_t gives a count of 3.
  const size_t count = size / sizeof(Char);
  const Char* chars = static_cast<const Char*>(data);
  size_t length = 0;
  while (length < count && chars[length] != 0) ++length;
  return std::basic_string<Char>(chars, length);
}

// A plain struct copy would share ptd with the original. Giving the copy its own CoTaskMem block
// lets each owner free its own, as the enumerator's destructor and DataObjectToDragData both do.
FORMATETC CopyFormat(const FORMATETC& format) {
  FORMATETC copy = format;
  if (format.ptd) {
    // tdSize counts the whole device structure with its trailing data, so one memcpy copies all of
    // it; if allocation fails, the copy just has no target device.
    copy.ptd = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(format.ptd->tdSize));
    if (copy.ptd) std::memcpy(copy.ptd, format.ptd, format.ptd->tdSize);
  }
  return copy;
}

}  // namespace

// Only the copy, link and move bits cross over; any other CEF operation bit is dropped. For
// example, COPY|MOVE becomes DROPEFFECT_COPY|DROPEFFECT_MOVE.
DWORD DragOperationToDropEffect(CefRenderHandler::DragOperationsMask operation) {
  DWORD effect = DROPEFFECT_NONE;
  if (operation & DRAG_OPERATION_COPY) effect |= DROPEFFECT_COPY;
  if (operation & DRAG_OPERATION_LINK) effect |= DROPEFFECT_LINK;
  if (operation & DRAG_OPERATION_MOVE) effect |= DROPEFFECT_MOVE;
  return effect;
}

// This is the inverse mapping. DROPEFFECT_SCROLL and other bits fall away, so a round trip keeps
// only copy, link and move.
CefRenderHandler::DragOperationsMask DropEffectToDragOperation(DWORD effect) {
  uint32_t operation = DRAG_OPERATION_NONE;
  if (effect & DROPEFFECT_COPY) operation |= DRAG_OPERATION_COPY;
  if (effect & DROPEFFECT_LINK) operation |= DRAG_OPERATION_LINK;
  if (effect & DROPEFFECT_MOVE) operation |= DRAG_OPERATION_MOVE;
  return static_cast<CefRenderHandler::DragOperationsMask>(operation);
}

// --- OleDropTarget ---

Microsoft::WRL::ComPtr<OleDropTarget> OleDropTarget::Create(OsrDragEvents* callback, HWND hwnd) {
  // Attach, unlike assignment, takes the raw pointer without calling AddRef.
  Microsoft::WRL::ComPtr<OleDropTarget> target;
  target.Attach(new OleDropTarget(callback, hwnd));
  return target;
}

OleDropTarget::OleDropTarget(OsrDragEvents* callback, HWND hwnd)
    : callback_(callback), hwnd_(hwnd) {}

// OLE reports screen coordinates, so the point is mapped into hwnd_'s client area.
// GetMouseEventFlags turns the MK_ key state into CEF modifier flags.
CefMouseEvent OleDropTarget::ToMouseEvent(POINTL cursor_position, DWORD key_state) const {
  POINT point = {cursor_position.x, cursor_position.y};
  ScreenToClient(hwnd_, &point);
  CefMouseEvent event;
  event.x = point.x;
  event.y = point.y;
  event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(key_state));
  return event;
}

HRESULT OleDropTarget::DragEnter(IDataObject* data_object, DWORD key_state,
                                 POINTL cursor_position, DWORD* effect) {
  // A null callback gives E_UNEXPECTED before *effect is touched, and a null effect pointer is
  // refused before any conversion.
  if (!callback_) return E_UNEXPECTED;
  if (!effect) return E_INVALIDARG;
  // During this window's own DoDragDrop, current_drag_data_ is set, so a drag re-entering here
  // keeps the engine's data instead of the OLE round trip.
  CefRefPtr<CefDragData> drag_data = current_drag_data_;
  if (!drag_data) drag_data = DataObjectToDragData(data_object);
  // *effect comes in as the operations the source allows and goes out as the one this target
  // accepts.
  const auto operation = callback_->OnDragEnter(drag_data, ToMouseEvent(cursor_position, key_state),
                                                DropEffectToDragOperation(*effect));
  *effect = DragOperationToDropEffect(operation);
  return S_OK;
}

HRESULT OleDropTarget::DragOver(DWORD key_state, POINTL cursor_position, DWORD* effect) {
  if (!callback_) return E_UNEXPECTED;
  if (!effect) return E_INVALIDARG;
  const auto operation = callback_->OnDragOver(ToMouseEvent(cursor_position, key_state),
                                               DropEffectToDragOperation(*effect));
  *effect = DragOperationToDropEffect(operation);
  return S_OK;
}

HRESULT OleDropTarget::DragLeave() {
  if (!callback_) return E_UNEXPECTED;
  callback_->OnDragLeave();
  return S_OK;
}

// The data object is not read here: the data was handed over in DragEnter, so the drop only
// reports its position and the allowed effects.
HRESULT OleDropTarget::Drop(IDataObject*, DWORD key_state, POINTL cursor_position,
                            DWORD* effect) {
  if (!callback_) return E_UNEXPECTED;
  if (!effect) return E_INVALIDARG;
  const auto operation = callback_->OnDrop(ToMouseEvent(cursor_position, key_state),
                                           DropEffectToDragOperation(*effect));
  *effect = DragOperationToDropEffect(operation);
  return S_OK;
}

CefRenderHandler::DragOperationsMask OleDropTarget::StartDragging(
    CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> drag_data,
    CefRenderHandler::DragOperationsMask allowed_ops, int, int) {
  // Both COM objects are held by ComPtrs until DoDragDrop returns.
  const Microsoft::WRL::ComPtr<OleDataObject> data_object = DragDataToDataObject(drag_data);
  const Microsoft::WRL::ComPtr<OleDropSource> drop_source = OleDropSource::Create();
  // A drag over this same window uses the engine's own data, not the OLE conversion.
  current_drag_data_ = drag_data->Clone();
  // Only the clone has its file contents cleared; drag_data is left as the engine gave it.
  current_drag_data_->ResetFileContents();
  DWORD effect = DROPEFFECT_NONE;
  // DoDragDrop blocks in its own message loop until a drop or cancel, so DragEnter and the other
  // target methods can be called re-entrantly from inside it.
  const HRESULT result = DoDragDrop(data_object.Get(), drop_source.Get(),
                                    DragOperationToDropEffect(allowed_ops), &effect);
  // On a cancel or an error, effect may still hold a value, so anything but a drop counts as no
  // operation.
  if (result != DRAGDROP_S_DROP) effect = DROPEFFECT_NONE;
  // Cleared once the loop ends, so a later drag from another application is converted from its own
  // data object.
  current_drag_data_ = nullptr;
  return DropEffectToDragOperation(effect);
}

// --- OleDropSource ---

Microsoft::WRL::ComPtr<OleDropSource> OleDropSource::Create() {
  Microsoft::WRL::ComPtr<OleDropSource> source;
  source.Attach(new OleDropSource);
  return source;
}

// DoDragDrop calls this repeatedly. Escape cancels, and a left button that is not held drops, so a
// drag started with another button drops at the first check.
HRESULT OleDropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  if (!(key_state & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

// The system's default cursor for each effect is used, with no custom feedback.
HRESULT OleDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// --- OleDataObject ---

Microsoft::WRL::ComPtr<OleDataObject> OleDataObject::Create(const std::vector<FORMATETC>& formats,
                                                            const std::vector<STGMEDIUM>& media) {
  Microsoft::WRL::ComPtr<OleDataObject> object;
  object.Attach(new OleDataObject(formats, media));
  return object;
}

// The vectors are copied, and the object takes over every HGLOBAL in media, releasing them in its
// destructor; callers must not free those blocks.
OleDataObject::OleDataObject(const std::vector<FORMATETC>& formats,
                             const std::vector<STGMEDIUM>& media)
    : num_formats_(static_cast<ULONG>(formats.size())), formats_(formats), media_(media) {}

OleDataObject::~OleDataObject() {
  for (STGMEDIUM& medium : media_) ReleaseStgMedium(&medium);
}

// An entry matches when it shares at least one tymed bit with the request and has the same format
// and aspect. The first match wins, so a duplicate later in the list is never served; lindex and
// ptd are not compared.
int OleDataObject::Find(const FORMATETC* format) const {
  if (!format) return -1;
  for (ULONG i = 0; i < num_formats_; ++i) {
    if ((formats_[i].tymed & format->tymed) && formats_[i].cfFormat == format->cfFormat &&
        formats_[i].dwAspect == format->dwAspect) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

HRESULT OleDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  const int index = Find(format);
  // A null medium pointer is reported as a format error rather than E_INVALIDARG.
  if (index < 0 || !medium) return DV_E_FORMATETC;
  const STGMEDIUM& stored = media_[static_cast<size_t>(index)];
  medium->tymed = formats_[static_cast<size_t>(index)].tymed;
  medium->pUnkForRelease = nullptr;
  if (formats_[static_cast<size_t>(index)].tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
  // With pUnkForRelease null, the receiver's ReleaseStgMedium frees this copy, while the stored
  // block stays for later requests.
  medium->hGlobal = CopyBlock(stored.hGlobal);
  return S_OK;
}

HRESULT OleDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT OleDataObject::QueryGetData(FORMATETC* format) {
  return Find(format) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT OleDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* format_out) {
  // ptd is cleared on the output structure so that a caller does not free a stale pointer.
  if (format_out) format_out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT OleDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

// The direction is ignored, so every direction sees the same list. An object with no formats gets
// E_INVALIDARG instead of an empty enumerator.
HRESULT OleDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator) {
  return OleFormatEnumerator::CreateEnumFormatEtc(num_formats_, formats_.data(), enumerator);
}

HRESULT OleDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT OleDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT OleDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

// --- OleFormatEnumerator ---

HRESULT OleFormatEnumerator::CreateEnumFormatEtc(UINT count, const FORMATETC* formats,
                                                 IEnumFORMATETC** enumerator) {
  if (count == 0 || !formats || !enumerator) return E_INVALIDARG;
  Microsoft::WRL::ComPtr<OleFormatEnumerator> created;
  // The nothrow new returns null instead of throwing, and that null becomes E_OUTOFMEMORY.
  created.Attach(new (std::nothrow) OleFormatEnumerator(formats, count, 0));
  if (!created) return E_OUTOFMEMORY;
  *enumerator = created.Detach();
  return S_OK;
}

OleFormatEnumerator::OleFormatEnumerator(const FORMATETC* formats, ULONG count, ULONG cursor)
    : cursor_(cursor), count_(count) {
  // Each entry gets its own ptd copy, so the enumerator stays valid after the data object that
  // created it is gone.
  formats_.reserve(count);
  for (ULONG i = 0; i < count; ++i) formats_.push_back(CopyFormat(formats[i]));
}

OleFormatEnumerator::~OleFormatEnumerator() {
  for (FORMATETC& format : formats_) {
    if (format.ptd) CoTaskMemFree(format.ptd);
  }
}

// Each returned FORMATETC carries a fresh ptd copy that the caller must free. For example, with
// count_ 5 and cursor_ 3, a request for 4 copies 2 and returns S_FALSE with *fetched set to 2. A
// null array fetches nothing.
HRESULT OleFormatEnumerator::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  ULONG copied = 0;
  if (formats) {
    while (cursor_ < count_ && copied < count) {
      formats[copied++] = CopyFormat(formats_[cursor_++]);
    }
  }
  if (fetched) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT OleFormatEnumerator::Skip(ULONG count) {
  // cursor_ may run past count_; Next then copies nothing, and S_FALSE tells the caller that fewer
  // entries were there to skip.
  cursor_ += count;
  return cursor_ > count_ ? S_FALSE : S_OK;
}

HRESULT OleFormatEnumerator::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT OleFormatEnumerator::Clone(IEnumFORMATETC** clone) {
  if (!clone) return E_INVALIDARG;
  Microsoft::WRL::ComPtr<OleFormatEnumerator> copy;
  // The clone copies the formats and the current position, so it carries on from where this one
  // stands.
  copy.Attach(new (std::nothrow) OleFormatEnumerator(formats_.data(), count_, cursor_));
  if (!copy) return E_OUTOFMEMORY;
  *clone = copy.Detach();
  return S_OK;
}

// --- Conversions ---

Microsoft::WRL::ComPtr<OleDataObject> DragDataToDataObject(CefRefPtr<CefDragData> drag_data) {
  // formats and media are filled in pairs by AddEntry, and the order they are added in is the
  // order EnumFormatEtc reports.
  std::vector<FORMATETC> formats;
  std::vector<STGMEDIUM> media;
  const DragFormats& registered = Formats();

  const std::string text = drag_data->GetFragmentText().ToString();
  if (!text.empty()) AddEntry(formats, media, CF_UNICODETEXT, Utf16Block(text));

  if (drag_data->IsLink()) {
    const std::string url = drag_data->GetLinkURL().ToString();
    if (!url.empty()) {
      // The Mozilla URL format is the URL and the title joined by a newline; DataObjectToDragData
      // splits it again at the last newline.
      AddEntry(formats, media, registered.moz_url,
               Utf16Block(url + "\n" + drag_data->GetLinkTitle().ToString()));
    }
  }

  const std::string html = drag_data->GetFragmentHtml().ToString();
  if (!html.empty()) {
    const std::string cf_html =
        HtmlToCFHtml(html, drag_data->GetFragmentBaseURL().ToString());
    // CF_HTML is a UTF-8 header plus the fragment, so it is stored as bytes with one terminating
    // zero, not as UTF-16.
    AddEntry(formats, media, registered.html, BlockOf(cf_html.c_str(), cf_html.size() + 1));
  }

  // Passing null asks only for the size. A size of zero means there are no file contents, which
  // skips both file formats.
  const size_t contents_size = drag_data->GetFileContents(nullptr);
  if (contents_size > 0) {
    // The stream is given the reported size and filled by the second GetFileContents call.
    CefRefPtr<MemoryWriteStream> stream(
        new MemoryWriteStream(static_cast<int64_t>(contents_size)));
    drag_data->GetFileContents(CefStreamWriter::CreateForHandler(stream.get()));

    FILEGROUPDESCRIPTORW descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    // The drag offers one virtual file: the descriptor names it and FileContents holds its bytes.
    descriptor.cItems = 1;
    descriptor.fgd[0].dwFlags = FD_LINKUI;
    const std::wstring name = drag_data->GetFileName().ToWString();
    // cFileName holds MAX_PATH characters, so a longer name is cut to MAX_PATH - 1 and
    // zero-terminated; a 300-character name keeps 259.
    const size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), length, descriptor.fgd[0].cFileName);
    descriptor.fgd[0].cFileName[length] = 0;
    AddEntry(formats, media, registered.file_descriptor, BlockOf(&descriptor, sizeof(descriptor)));
    AddEntry(formats, media, registered.file_contents,
             BlockOf(stream->GetData(), static_cast<size_t>(stream->GetDataSize())));
  }
  return OleDataObject::Create(formats, media);
}

// Always returns a drag data object, which is empty when the data object is null or cannot
// enumerate its formats.
CefRefPtr<CefDragData> DataObjectToDragData(IDataObject* data_object) {
  CefRefPtr<CefDragData> drag_data = CefDragData::Create();
  if (!data_object) return drag_data;
  Microsoft::WRL::ComPtr<IEnumFORMATETC> enumerator;
  if (FAILED(data_object->EnumFormatEtc(DATADIR_GET, enumerator.GetAddressOf())) || !enumerator) {
    return drag_data;
  }
  const DragFormats& registered = Formats();
  bool have_unicode_text = false;
  // Formats are fetched ten at a time. Each fetched ptd is freed at once, since only cfFormat and
  // tymed are used.
  FORMATETC batch[10];
  while (true) {
    ULONG fetched = 0;
    const HRESULT next = enumerator->Next(10, batch, &fetched);
    // The clamp keeps the loop inside the batch even if the enumerator reports more than ten.
    fetched = std::min<ULONG>(fetched, 10);
    // The last batch (S_FALSE with fewer entries) is read too.
    for (ULONG i = 0; i < fetched; ++i) {
      FORMATETC& format = batch[i];
      if (format.ptd) {
        CoTaskMemFree(format.ptd);
        format.ptd = nullptr;
      }
      const UINT cf = format.cfFormat;
      // Other formats are skipped, including the file descriptor and contents this file writes
      // itself, so a virtual file dragged in from elsewhere does not come through.
      const bool wanted = cf == CF_UNICODETEXT || cf == CF_TEXT || cf == registered.moz_url ||
                          cf == registered.html || cf == CF_HDROP;
      if (!wanted || !(format.tymed & TYMED_HGLOBAL)) continue;
      STGMEDIUM medium{};
      if (FAILED(data_object->GetData(&format, &medium))) continue;
      // Only an HGLOBAL medium is read, whatever type GetData returned; a medium that cannot be
      // locked is released and skipped.
      const void* data = medium.tymed == TYMED_HGLOBAL ? GlobalLock(medium.hGlobal) : nullptr;
      if (!data) {
        ReleaseStgMedium(&medium);
        continue;
      }
      const SIZE_T size = GlobalSize(medium.hGlobal);
      // When CF_UNICODETEXT is enumerated before CF_TEXT, the flag blocks the narrow text. When
      // CF_TEXT comes first, it is set and then replaced.
      if (cf == CF_UNICODETEXT) {
        drag_data->SetFragmentText(FromUtf16(TextOf<char16_t>(data, size)));
        have_unicode_text = true;
      } else if (cf == CF_TEXT) {
        // The wide text, when there was one, is the better reading of the same text.
        if (!have_unicode_text) drag_data->SetFragmentText(TextOf<char>(data, size));
      } else if (cf == registered.moz_url) {
        const std::u16string text = TextOf<char16_t>(data, size);
        // The last newline splits the URL from the title: "a\nb\nc" gives the URL "a\nb" and the
        // title "c". With no newline, the whole text serves as both.
        const size_t newline = text.rfind(u'\n');
        if (newline == std::u16string::npos) {
          drag_data->SetLinkURL(FromUtf16(text));
          drag_data->SetLinkTitle(FromUtf16(text));
        } else {
          drag_data->SetLinkURL(FromUtf16(text.substr(0, newline)));
          drag_data->SetLinkTitle(FromUtf16(text.substr(newline + 1)));
        }
      } else if (cf == registered.html) {
        std::string html, base_url;
        // CF_HTML is read as narrow text up to the first zero, then split into the fragment and
        // its base URL.
        CFHtmlToHtml(TextOf<char>(data, size), &html, &base_url);
        drag_data->SetFragmentHtml(html);
        drag_data->SetFragmentBaseURL(base_url);
      } else if (cf == CF_HDROP) {
        HDROP drop = reinterpret_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT files = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT f = 0; f < files; ++f) {
          WCHAR name[kMaxFileName];
          // A zero result means the name could not be read, so that entry is skipped.
          if (!DragQueryFileW(drop, f, name, kMaxFileName)) continue;
          const std::wstring path = name;
          // The display name is the text after the last backslash, so C:\a\b.txt shows as b.txt; a
          // path with no backslash is used whole.
          const size_t slash = path.rfind(L'\\');
          const std::wstring display = slash == std::wstring::npos ? path : path.substr(slash + 1);
          drag_data->AddFile(path, display);
        }
      }
      GlobalUnlock(medium.hGlobal);
      // The medium belongs to whoever pUnkForRelease names, a dropped file list too: only
      // ReleaseStgMedium honours that (DragFinish is for WM_DROPFILES).
      ReleaseStgMedium(&medium);
    }
    // Any result other than S_OK, errors included, ends the loop once the batch just fetched has
    // been handled.
    if (next != S_OK) break;
  }
  return drag_data;
}

}  // namespace client
