// OLE drag and drop: registered drop targets, the modal drag loop driven by the test's scripted
// steps, data objects of other programs and drops other programs receive; clipboard formats,
// storage media and CF_HDROP lists.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/ole_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/wrl/implements.h"

using namespace win_sim::internal;

namespace {

// Simulates OLE drag and drop between the tested program and other simulated programs. One shared
// state under one mutex holds the registered targets with one reference each, the steps scripted
// for the next DoDragDrop, the drops received by simulated programs and a record of each
// DoDragDrop loop. RunDrag plays the steps: it moves the cursor, asks the source or the step's
// buttons whether to go on, finds the target under the point and sends enter, over, leave or drop.
// Data from other programs is a SimDataObject that gives readers either fresh copies or its own
// shared blocks behind a SimMediumOwner, and atomic counters record how those shared blocks are
// used. ResetOle clears the per-test state, but clipboard format numbers persist.
struct OleState {
  std::mutex mutex;
  std::map<HWND, IDropTarget*> targets;  // one reference each
  std::vector<win_sim::DragStep> steps;
  std::vector<win_sim::ReceivedDrop> received;
  std::vector<win_sim::DragLoop> loops;
};

// Allocated once and never deleted, so no destructor runs at exit.
OleState& State() {
  static auto* state = new OleState;
  return *state;
}

// References that readers hold on the media of other programs' shared blocks, and those blocks
// that someone other than their source freed.
std::atomic<int> g_medium_references{0};
// Atomic, so tests read these without any lock.
std::atomic<int> g_blocks_freed_by_others{0};

std::mutex g_format_mutex;
std::map<std::wstring, UINT>& Formats() {  // kept across resets, like atoms
  static auto* formats = new std::map<std::wstring, UINT>;
  return *formats;
}

// The objects of other programs.
template <class Interface>
using SimComObject =
    Microsoft::WRL::RuntimeClass<Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>,
                                 Interface>;

class SimFormatEnumerator : public SimComObject<IEnumFORMATETC> {
 public:
  // Takes the cursor as well, so a clone continues from the same position.
  SimFormatEnumerator(std::vector<FORMATETC> formats, ULONG cursor)
      : formats_(std::move(formats)), cursor_(cursor) {}
  // Copies up to count entries from the cursor; with 3 formats and the cursor at 2, Next(2)
  // fetches 1 and returns S_FALSE.
  HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && cursor_ < formats_.size()) out[n++] = formats_[cursor_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // The cursor may pass the end; S_FALSE reports that, and later Next calls fetch nothing.
  HRESULT Skip(ULONG count) override {
    cursor_ += count;
    return cursor_ > formats_.size() ? S_FALSE : S_OK;
  }
  HRESULT Reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** clone) override {
    if (!clone) return E_POINTER;
    *clone = new SimFormatEnumerator(formats_, cursor_);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> formats_;
  ULONG cursor_;
};

// The pUnkForRelease of a shared block's medium: it keeps the source's data object, and so its
// block, alive until the reader releases it.
class SimMediumOwner : public SimComObject<IUnknown> {
 public:
  // Each owner holds one reference on the source and one count in g_medium_references until the
  // reader releases it.
  explicit SimMediumOwner(IUnknown* source) : source_(source) {
    source_->AddRef();
    ++g_medium_references;
  }

 private:
  ~SimMediumOwner() override {
    --g_medium_references;
    source_->Release();
  }
  IUnknown* source_;
};

class SimDataObject : public SimComObject<IDataObject> {
 public:
  explicit SimDataObject(std::vector<win_sim::DragFormat> formats) : formats_(std::move(formats)) {}
  // Shared formats hand every reader the same cached block with an owner to release; all others
  // get a fresh copy, which the reader frees.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    const win_sim::DragFormat* found = Find(format);
    if (!found || !medium) return DV_E_FORMATETC;
    if (found->shared_by_source) {
      // The source's own block: the reader gets it with an owner to release, never to free.
      HGLOBAL& block = shared_blocks_[found->format];
      // The reference creates the map entry; if the copy fails the entry stays null, and a later
      // request tries again.
      if (!block && !(block = CopyToBlock(found->bytes))) return E_OUTOFMEMORY;
      medium->tymed = TYMED_HGLOBAL;
      medium->hGlobal = block;
      medium->pUnkForRelease = new SimMediumOwner(this);
      return S_OK;
    }
    HGLOBAL block = CopyToBlock(found->bytes);
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    return Find(format) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override {
    if (!enumerator) return E_POINTER;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const auto& f : formats_) {
      formats.push_back(FORMATETC{f.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    }
    *enumerator = new SimFormatEnumerator(std::move(formats), 0);
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  // Matches only requests that accept HGLOBAL for the content aspect; lindex is not looked at.
  const win_sim::DragFormat* Find(const FORMATETC* format) const {
    if (!format || !(format->tymed & TYMED_HGLOBAL) || format->dwAspect != DVASPECT_CONTENT)
      return nullptr;
    for (const auto& f : formats_) {
      if (f.format == format->cfFormat) return &f;
    }
    return nullptr;
  }

  static HGLOBAL CopyToBlock(const std::vector<BYTE>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!block) return nullptr;
    if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
  }

  // GlobalFree returns null on success, so a non-null result means the block was already gone and
  // is counted as freed by a reader.
  ~SimDataObject() override {
    for (auto& [format, block] : shared_blocks_) {
      if (GlobalFree(block)) ++g_blocks_freed_by_others;  // no longer a block: freed by a reader
    }
  }

  std::vector<win_sim::DragFormat> formats_;
  std::map<CLIPFORMAT, HGLOBAL> shared_blocks_;
};

// Reads everything a data object offers, as a receiving program would.
std::vector<win_sim::DragFormat> ReadAll(IDataObject* data) {
  // Frees each entry's ptd, skips formats whose GetData fails, copies only HGLOBAL contents, and
  // lets ReleaseStgMedium free the copy or release the shared block's owner.
  std::vector<win_sim::DragFormat> read;
  IEnumFORMATETC* enumerator = nullptr;
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, &enumerator)) || !enumerator) return read;
  FORMATETC format;
  ULONG fetched = 0;
  while (enumerator->Next(1, &format, &fetched) == S_OK && fetched == 1) {
    if (format.ptd) CoTaskMemFree(format.ptd);
    format.ptd = nullptr;
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) continue;
    win_sim::DragFormat entry{format.cfFormat, {}};
    if (medium.tymed == TYMED_HGLOBAL) {
      const SIZE_T size = GlobalSize(medium.hGlobal);
      const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
      if (bytes) entry.bytes.assign(bytes, bytes + size);
      GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    read.push_back(std::move(entry));
  }
  enumerator->Release();
  return read;
}

class ReceivingProgramTarget : public SimComObject<IDropTarget> {
 public:
  // effect_ is the single effect this program accepts.
  ReceivingProgramTarget(HWND window, DWORD effect) : window_(window), effect_(effect) {}
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Take(effect); }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override { return Take(effect); }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    Take(effect);
    // Records the effect after Take has narrowed it.
    win_sim::ReceivedDrop drop{window_, *effect, ReadAll(data)};
    std::lock_guard<std::mutex> lock(State().mutex);
    State().received.push_back(std::move(drop));
    return S_OK;
  }

 private:
  // With effect_ COPY, an offer of COPY|MOVE gives COPY, while an offer of MOVE alone gives NONE.
  HRESULT Take(DWORD* effect) {
    *effect = (*effect & effect_) ? effect_ : DROPEFFECT_NONE;
    return S_OK;
  }
  HWND window_;
  DWORD effect_;
};

// The registered target of the window under the point, or of its nearest registered ancestor.
IDropTarget* TargetAt(POINT point) {
  // The lock is taken per window, so WindowFromPoint and GetParent run without it; the added
  // reference lets the caller keep the target even if it is revoked.
  for (HWND hwnd = WindowFromPoint(point); hwnd; hwnd = GetParent(hwnd)) {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().targets.find(hwnd);
    if (it != State().targets.end()) {
      it->second->AddRef();
      return it->second;
    }
  }
  return nullptr;
}

// The drag loop over the registered targets. Without a source the steps' own buttons decide.
win_sim::DragResult RunDrag(IDataObject* data, IDropSource* source, DWORD ok_effects,
                            const std::vector<win_sim::DragStep>& steps) {
  // The loop holds one reference on current, given up on leave, drop or the end of the steps.
  IDropTarget* current = nullptr;
  win_sim::DragResult result{DRAGDROP_S_CANCEL, DROPEFFECT_NONE};
  bool ended = false;
  for (const auto& step : steps) {
    SetCursorPos(step.point.x, step.point.y);
    HRESULT go_on;
    if (source) {
      go_on = source->QueryContinueDrag(step.escape ? TRUE : FALSE, step.key_state);
    } else {
      // Without a source, escape cancels, a held left button continues and a released one drops.
      go_on = step.escape ? DRAGDROP_S_CANCEL
                          : (step.key_state & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    const POINTL point{step.point.x, step.point.y};
    // A cancel skips the target lookup, leaves the result as cancel and lets the code after the
    // loop send DragLeave.
    if (go_on == DRAGDROP_S_CANCEL) {
      ended = true;
      break;
    }
    IDropTarget* target = TargetAt(step.point);
    // Every step starts from the full set of allowed effects before the target narrows it.
    DWORD effect = ok_effects;
    if (target != current) {
      if (current) {
        current->DragLeave();
        current->Release();
      }
      current = target;
      if (current) current->DragEnter(data, step.key_state, point, &effect);
    } else {
      if (target) target->Release();  // the loop already holds the current one
      if (current) current->DragOver(step.key_state, point, &effect);
    }
    if (!current) effect = DROPEFFECT_NONE;
    // A drop with no target under the point ends the loop with the cancel result.
    if (go_on == DRAGDROP_S_DROP) {
      if (current) {
        DWORD drop_effect = ok_effects;
        current->Drop(data, step.key_state, point, &drop_effect);
        current->Release();
        current = nullptr;
        // The target's answer is masked by ok_effects, so it can never report an effect that was
        // not allowed.
        result = {DRAGDROP_S_DROP, drop_effect & ok_effects};
      }
      ended = true;
      break;
    }
    if (source) source->GiveFeedback(effect);
  }
  (void)ended;
  // Reached after a cancel or when the steps run out while still over a target.
  if (current) {
    current->DragLeave();
    current->Release();
  }
  return result;
}

}  // namespace

// Names match case-insensitively for ASCII, and numbers follow first registration: the first name
// gets 0xC000, "Foo" and "foo" share it, and the next new name gets 0xC001. Size is read before
// the insertion happens.
UINT RegisterClipboardFormatW(LPCWSTR format_name) {
  if (!format_name || !*format_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring key = AsciiLower(format_name);
  std::lock_guard<std::mutex> lock(g_format_mutex);
  auto [it, added] = Formats().emplace(key, 0xC000 + static_cast<UINT>(Formats().size()));
  return it->second;
}

// An owner is released instead of freeing the block; fields are cleared so a second call does
// nothing.
void ReleaseStgMedium(LPSTGMEDIUM medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

// Reads names as wide characters whatever fWide says; the list ends at an empty name or at the
// block's end.
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT buffer_size) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
  const SIZE_T size = GlobalSize(block);
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (!bytes || size < sizeof(DROPFILES)) {
    if (bytes) GlobalUnlock(block);
    return 0;
  }
  DROPFILES header;
  std::memcpy(&header, bytes, sizeof(header));
  std::vector<std::wstring> names;
  // A block of 40 bytes with pFiles 20 holds 10 units; a pFiles past the end gives 0.
  const size_t count = (size - std::min<size_t>(size, header.pFiles)) / sizeof(WCHAR);
  const BYTE* at = bytes + header.pFiles;
  std::wstring current;
  for (size_t i = 0; i < count; ++i) {
    WCHAR c;
    std::memcpy(&c, at + i * sizeof(WCHAR), sizeof(c));
    if (c == 0) {
      if (current.empty()) break;
      names.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  GlobalUnlock(block);
  // The index 0xFFFFFFFF asks for the number of names instead of a name.
  if (file == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (file >= names.size()) return 0;
  const std::wstring& name = names[file];
  if (buffer && buffer_size > 0) {
    // Long names are cut: buffer_size 4 with a 10-character name copies 3 and returns 3; with no
    // buffer, the full length without the NUL is returned.
    const size_t n = std::min<size_t>(name.size(), buffer_size - 1);
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<UINT>(n);
  }
  return static_cast<UINT>(name.size());
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(State().mutex);
  // A second registration for the same window is refused, keeping one reference per entry.
  if (State().targets.count(window)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  State().targets[window] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  IDropTarget* target;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().targets.find(window);
    if (it == State().targets.end()) return DRAGDROP_E_NOTREGISTERED;
    target = it->second;
    State().targets.erase(it);
  }
  // Released outside the lock, since a target's destructor may call back into these functions.
  target->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  std::vector<win_sim::DragStep> steps;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Swapping takes the script away, so each script drives only one loop; with no script the loop
    // runs no steps and returns cancel.
    steps.swap(State().steps);
  }
  const win_sim::DragResult result = RunDrag(data, source, ok_effects, steps);
  *effect = result.effect;
  std::lock_guard<std::mutex> lock(State().mutex);
  State().loops.push_back({ok_effects, result.result, result.effect});
  return result.result;
}

namespace win_sim {

void ScriptDragSteps(std::vector<DragStep> steps) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().steps = std::move(steps);
}

DragResult DragFromOtherProgram(const std::vector<DragFormat>& formats, DWORD ok_effects,
                                const std::vector<DragStep>& steps) {
  // The temporary smart pointer holds the object until RunDrag returns, and targets take their own
  // references if they keep it.
  return RunDrag(Microsoft::WRL::Make<SimDataObject>(formats).Get(), nullptr, ok_effects, steps);
}

// {"a"} gives the header followed by 'a', NUL and the final NUL, which is 6 bytes after the
// header.
std::vector<BYTE> MakeHDropBytes(const std::vector<std::wstring>& files) {
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::vector<BYTE> bytes(sizeof(header));
  std::memcpy(bytes.data(), &header, sizeof(header));
  auto put = [&](WCHAR c) {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(WCHAR));
    std::memcpy(bytes.data() + at, &c, sizeof(c));
  };
  for (const auto& file : files) {
    for (WCHAR c : file) put(c);
    put(0);
  }
  put(0);
  return bytes;
}

// Writes little-endian units ending in a NUL. Where WCHAR holds values above 0xFFFF, they become
// surrogate pairs: 0x1F600 becomes D83D DE00.
std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
  std::vector<BYTE> bytes;
  auto put = [&](char16_t unit) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  };
  for (WCHAR c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(code));
    }
  }
  put(0);
  return bytes;
}

// Stops at the first zero unit; a high surrogate followed by two more bytes is joined with them,
// and an odd trailing byte is ignored.
std::wstring TextFromUtf16Bytes(const std::vector<BYTE>& bytes) {
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
      text.push_back(static_cast<WCHAR>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      i += 2;
    } else {
      text.push_back(static_cast<WCHAR>(unit));
    }
  }
  return text;
}

// The registration's reference keeps the target alive after the temporary goes; if the window is
// already registered, the new target is discarded.
void AcceptDropsIn(HWND window, DWORD effect) {
  RegisterDragDrop(window, Microsoft::WRL::Make<ReceivingProgramTarget>(window, effect).Get());
}

std::vector<ReceivedDrop> ReceivedDrops() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().received;
}

std::vector<DragLoop> DragLoops() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().loops;
}

// Nonzero means some reader has not yet released a shared block's medium.
int OutstandingMediumReferences() { return g_medium_references; }

int SourceBlocksFreedByOthers() { return g_blocks_freed_by_others; }

bool HasDropTarget(HWND window) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().targets.count(window) != 0;
}

namespace internal {

void ResetOle() {
  std::map<HWND, IDropTarget*> targets;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // Targets left registered belong to windows of the previous test; only the simulated
    // programs' own ones are known to be alive.
    targets.swap(State().targets);
    State().steps.clear();
    State().received.clear();
    State().loops.clear();
  }
  // The counters are zeroed even though media still held by readers will decrease them later.
  g_medium_references = 0;
  g_blocks_freed_by_others = 0;
  for (auto& [hwnd, target] : targets) {
    if (dynamic_cast<ReceivingProgramTarget*>(target)) target->Release();
  }
}

}  // namespace internal
}  // namespace win_sim
