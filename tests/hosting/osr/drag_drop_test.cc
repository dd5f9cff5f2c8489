// Drag data between a windowless browser and other programs: the CF_HTML text, the data object
// the browser's drags become, what a drag from another program becomes, the format enumerator and
// the in-memory stream for dragged file contents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/osr/memory_write_stream.h"
#include "hosting/osr/osr_cf_html.h"
#include "hosting/osr/osr_dragdrop_win.h"
#include "platform/cef/sim/drag_data_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace {

using client::CFHtmlExtractMetadata;
using client::CFHtmlToHtml;
using client::HtmlToCFHtml;

// Each test starts from a fresh simulated Windows, and after each one every global and task memory
// block must have been freed, so a test that leaves a medium or a copied target device unreleased
// fails here.
class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override { win_sim::Reset(); }
  void TearDown() override {
    EXPECT_EQ(win_sim::OutstandingGlobalMemory(), 0);
    EXPECT_EQ(win_sim::OutstandingTaskMemory(), 0);
    win_sim::Reset();
  }
};

// Turns text into the raw block another program would offer: "abc" gives {'a','b','c',0}, and
// terminated = false leaves the zero off to test text that ends at the block's end.
std::vector<BYTE> Bytes(const std::string& text, bool terminated = true) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  if (terminated) bytes.push_back(0);
  return bytes;
}

// What another program reads from a data object, as win_sim's receiving programs do.
std::vector<win_sim::DragFormat> ReadAll(IDataObject* data) {
  // Stays empty if the data object refuses to enumerate; otherwise it gets one entry per
  // enumerated format, in the enumerator's order.
  std::vector<win_sim::DragFormat> read;
  IEnumFORMATETC* formats = nullptr;
  if (data->EnumFormatEtc(DATADIR_GET, &formats) != S_OK) return read;
  FORMATETC format;
  ULONG fetched = 0;
  // Fetches one format at a time and stops at the first answer other than S_OK.
  while (formats->Next(1, &format, &fetched) == S_OK) {
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&format, &medium), S_OK);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    // Copies the whole block as GlobalSize reports it, so terminating zeros are part of the
    // recorded bytes.
    read.push_back({format.cfFormat, std::vector<BYTE>(bytes, bytes + GlobalSize(medium.hGlobal))});
    GlobalUnlock(medium.hGlobal);
    // Releasing each medium hands its memory back, which keeps the fixture's outstanding-memory
    // checks at zero.
    ReleaseStgMedium(&medium);
  }
  formats->Release();
  return read;
}

// A data object of another program, read the way the browser reads drops.
CefRefPtr<CefDragData> DropOf(const std::vector<win_sim::DragFormat>& formats) {
  // Stays null unless the drag reaches the target and DragEnter runs.
  CefRefPtr<CefDragData> result;
  HWND target_window = nullptr;
  (void)target_window;
  // The other program's data object is only reachable through a drag: a tiny target keeps the
  // conversion's result.
  struct Keeper : public IDropTarget {
    // Points at the caller's result; DragEnter writes the converted drag data through it.
    CefRefPtr<CefDragData>* out;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Reference counting is a no-op because the keeper lives on this function's stack and outlives
    // the registration.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The conversion happens as the drag enters, so the result is kept even though Drop does
    // nothing with its data.
    HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
      *out = client::DataObjectToDragData(data);
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
  } keeper;
  keeper.out = &result;
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.lpszClassName = L"DropZone";
  // The class's only job is to give the drop zone a window to register against.
  RegisterClassExW(&window_class);
  HWND zone = CreateWindowExW(0, L"DropZone", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  // Only a registered window receives the simulated drag's enter and drop calls.
  EXPECT_EQ(RegisterDragDrop(zone, &keeper), S_OK);
  // The button goes down and comes up at (10, 10), inside the 100 x 100 zone at the origin, so the
  // drag enters and drops on the keeper.
  win_sim::DragFromOtherProgram(formats, DROPEFFECT_COPY, {{POINT{10, 10}, MK_LBUTTON}, {POINT{10, 10}, 0}});
  // The target is revoked before its window is destroyed, while the window still exists.
  RevokeDragDrop(zone);
  DestroyWindow(zone);
  return result;
}

// For "abc" with no address the header fills the first 105 bytes, the fragment runs from 141 to
// 144 (its three bytes), and the whole text is 180 bytes; the fixed-width ten-digit numbers keep
// the header's length independent of the values.
TEST_F(DragDropTest, CFHtmlHeaderCountsBytesToTheFragment) {
  const std::string text = HtmlToCFHtml("abc", "");
  EXPECT_NE(text.find("StartHTML:0000000105\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EndHTML:0000000180\r\n"), std::string::npos);
  EXPECT_NE(text.find("StartFragment:0000000141\r\n"), std::string::npos);
  EXPECT_NE(text.find("EndFragment:0000000144\r\n"), std::string::npos);
  EXPECT_EQ(text.size(), 180u);
  EXPECT_EQ(text.substr(141, 3), "abc");
  EXPECT_EQ(text.substr(105, 6), "<html>");
  // Empty HTML gives empty CF_HTML even when an address is given.
  EXPECT_EQ(HtmlToCFHtml("", "https://exam.example/"), "");

  const std::string with_url = HtmlToCFHtml("<b>x</b>", "https://exam.example/");
  std::string html, base_url;
  CFHtmlToHtml(with_url, &html, &base_url);
  EXPECT_EQ(html, "<b>x</b>");
  // The line end that HtmlToCFHtml writes stays part of the address.
  EXPECT_EQ(base_url, "https://exam.example/\r");
  // With an address, the SourceURL line starts where the HTML would start without one: ten bytes
  // of "SourceURL:", 21 of address and two of line end.
  EXPECT_EQ(with_url.substr(105, 10 + 21 + 2), "SourceURL:https://exam.example/\r\n");
}

// The text has no fragment markers, so start and end come straight from the StartFragment and
// EndFragment numbers and StartHTML's zeros leave html_start unset.
TEST_F(DragDropTest, CFHtmlWithoutMarkersFallsBackToTheHeaderNumbers) {
  const std::string text =
      "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nStartFragment:0000000090\r\n"
      "EndFragment:0000000095\r\n<p>hello world</p>";
  std::optional<size_t> html_start, start, end;
  CFHtmlExtractMetadata(text, nullptr, &html_start, &start, &end);
  EXPECT_FALSE(html_start);
  ASSERT_TRUE(start && end);
  EXPECT_EQ(*start, 90u);
  EXPECT_EQ(*end, 95u);
  std::string html;
  CFHtmlToHtml(text, &html, nullptr);
  // The offsets are taken as given, unchecked against the text: 90 to 95 lands inside the
  // EndFragment line itself, and those five bytes are the result.
  EXPECT_EQ(html, text.substr(90, 5));

  // Offsets past the text or no numbers at all give no HTML.
  const struct {
    const char* text;
  } broken[] = {{"StartFragment:9999\r\nEndFragment:10000\r\n"},
                {"StartFragment:\r\nEndFragment:5\r\n"},
                {"<html><!--StartFragment no end"},
                {""}};
  // Each of the broken inputs must leave the output empty rather than throw or read past the text.
  for (const auto& c : broken) {
    std::string out;
    CFHtmlToHtml(c.text, &out, nullptr);
    EXPECT_EQ(out, "") << c.text;
  }
}

// Drop effects and engine operations use different bits: copy plus move is 17 on the engine's side
// (copy 1, move 16); an unknown high bit is dropped, and generic plus delete have no drop effect.
TEST_F(DragDropTest, DropEffectsAndDragOperationsMapBothWays) {
  EXPECT_EQ(client::DropEffectToDragOperation(DROPEFFECT_COPY | DROPEFFECT_MOVE), 17u);
  EXPECT_EQ(client::DragOperationToDropEffect(static_cast<cef_drag_operations_mask_t>(17)),
            DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(client::DragOperationToDropEffect(DRAG_OPERATION_LINK), DROPEFFECT_LINK);
  EXPECT_EQ(client::DropEffectToDragOperation(DROPEFFECT_LINK | 0x80000000u), DRAG_OPERATION_LINK);
  EXPECT_EQ(client::DragOperationToDropEffect(static_cast<cef_drag_operations_mask_t>(
                DRAG_OPERATION_GENERIC | DRAG_OPERATION_DELETE)),
            DROPEFFECT_NONE);
}

// The browser's drag data becomes five formats in a fixed order: wide text, the link as address
// and title, CF_HTML, one file descriptor and its contents.
TEST_F(DragDropTest, TheBrowsersDragDataBecomesTheFormatsOtherProgramsRead) {
  CefRefPtr<CefDragData> drag = CefDragData::Create();
  drag->SetFragmentText("Größe");
  drag->SetLinkURL("https://exam.example/help");
  drag->SetLinkTitle("Help");
  drag->SetFragmentHtml("<a>Help</a>");
  cef_sim::SetDragFileContents(drag, "notes.txt", "file bytes");
  const std::vector<win_sim::DragFormat> read = ReadAll(client::DragDataToDataObject(drag).Get());

  // Five formats, so a format added to the data object fails here first.
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0].format, CF_UNICODETEXT);
  EXPECT_EQ(win_sim::TextFromUtf16Bytes(read[0].bytes), L"Größe");
  EXPECT_EQ(read[0].bytes.size(), 12u);  // five UTF-16 units and the zero
  EXPECT_EQ(read[1].format, RegisterClipboardFormatW(L"text/x-moz-url"));
  // The link format puts address and title on two lines, joined by a single line feed.
  EXPECT_EQ(win_sim::TextFromUtf16Bytes(read[1].bytes), L"https://exam.example/help\nHelp");
  EXPECT_EQ(read[2].format, RegisterClipboardFormatW(L"HTML Format"));
  // The HTML block carries a terminating zero after the CF_HTML text, hence the one-byte trim.
  EXPECT_EQ(std::string(read[2].bytes.begin(), read[2].bytes.end() - 1),
            HtmlToCFHtml("<a>Help</a>", ""));
  EXPECT_EQ(read[3].format, RegisterClipboardFormatW(L"FileGroupDescriptorW"));
  ASSERT_EQ(read[3].bytes.size(), sizeof(FILEGROUPDESCRIPTORW));
  FILEGROUPDESCRIPTORW descriptor;
  std::memcpy(&descriptor, read[3].bytes.data(), sizeof(descriptor));
  EXPECT_EQ(descriptor.cItems, 1u);
  // One descriptor entry naming the file, with only the FD_LINKUI flag.
  EXPECT_EQ(descriptor.fgd[0].dwFlags, FD_LINKUI);
  EXPECT_EQ(std::wstring(descriptor.fgd[0].cFileName), L"notes.txt");
  EXPECT_EQ(read[4].format, RegisterClipboardFormatW(L"FileContents"));
  EXPECT_EQ(std::string(read[4].bytes.begin(), read[4].bytes.end()), "file bytes");
}

// Each format another program offers fills one part of the engine's drag data: wide text, link,
// CF_HTML fragment and base address, and the file list.
TEST_F(DragDropTest, AnotherProgramsDragBecomesDragData) {
  const UINT moz_url = RegisterClipboardFormatW(L"text/x-moz-url");
  const UINT html = RegisterClipboardFormatW(L"HTML Format");
  const std::string cf_html = HtmlToCFHtml("<i>q</i>", "https://src.example/");
  CefRefPtr<CefDragData> data = DropOf({
      {CF_UNICODETEXT, win_sim::Utf16Bytes(L"wide text")},
      {static_cast<CLIPFORMAT>(moz_url), win_sim::Utf16Bytes(L"https://a.example/\nfirst\nTitle")},
      {static_cast<CLIPFORMAT>(html), Bytes(cf_html)},
      {CF_HDROP, win_sim::MakeHDropBytes({L"C:\\Users\\student\\a.txt", L"b.txt"})},
  });
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetFragmentText().ToString(), "wide text");
  // Split at the last line end.
  EXPECT_EQ(data->GetLinkURL().ToString(), "https://a.example/\nfirst");
  EXPECT_EQ(data->GetLinkTitle().ToString(), "Title");
  EXPECT_EQ(data->GetFragmentHtml().ToString(), "<i>q</i>");
  // The base address keeps the "\r" from the SourceURL line, as the CF_HTML test shows.
  EXPECT_EQ(data->GetFragmentBaseURL().ToString(), "https://src.example/\r");
  std::vector<CefString> paths, names;
  data->GetFilePaths(paths);
  data->GetFileNames(names);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].ToString(), "C:\\Users\\student\\a.txt");
  // File names are the last path component; a path without folders is its own name.
  EXPECT_EQ(names[0].ToString(), "a.txt");
  EXPECT_EQ(names[1].ToString(), "b.txt");

  // A link without a line end is address and title at once.
  data = DropOf({{static_cast<CLIPFORMAT>(moz_url), win_sim::Utf16Bytes(L"https://b.example/")}});
  EXPECT_EQ(data->GetLinkURL().ToString(), "https://b.example/");
  EXPECT_EQ(data->GetLinkTitle().ToString(), "https://b.example/");

  // A source that lends its own blocks gets every medium back through its pUnkForRelease, the
  // file list's too, and frees the blocks itself.
  data = DropOf({{CF_HDROP, win_sim::MakeHDropBytes({L"C:\\c.txt"}), /*shared_by_source=*/true},
                 {CF_TEXT, Bytes("lent"), /*shared_by_source=*/true}});
  paths.clear();
  data->GetFilePaths(paths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].ToString(), "C:\\c.txt");
  EXPECT_EQ(data->GetFragmentText().ToString(), "lent");
  // No medium reference stays outstanding and no lent block was freed by the browser.
  EXPECT_EQ(win_sim::OutstandingMediumReferences(), 0);
  EXPECT_EQ(win_sim::SourceBlocksFreedByOthers(), 0);
}

TEST_F(DragDropTest, TheLastBatchOfFormatsIsReadAndNarrowTextNeverReplacesWideText) {
  // Ten formats the browser does not read, then the text: the text comes in the second batch,
  // which the enumerator answers with S_FALSE.
  std::vector<win_sim::DragFormat> formats;
  // Ten formats with two-byte payloads fill the first batch, so the wide text is the eleventh.
  for (int i = 0; i < 10; ++i) formats.push_back({static_cast<CLIPFORMAT>(0xC100 + i), {1, 2}});
  formats.push_back({CF_UNICODETEXT, win_sim::Utf16Bytes(L"last")});
  EXPECT_EQ(DropOf(formats)->GetFragmentText().ToString(), "last");

  // The narrow copy after the wide one keeps the wide reading; alone it is read as UTF-8.
  CefRefPtr<CefDragData> both = DropOf({{CF_UNICODETEXT, win_sim::Utf16Bytes(L"Größe")},
                                        {CF_TEXT, Bytes("Gr?\xdf""e")}});
  EXPECT_EQ(both->GetFragmentText().ToString(), "Größe");
  EXPECT_EQ(DropOf({{CF_TEXT, Bytes("plain")}})->GetFragmentText().ToString(), "plain");
  // Text without its terminating zero ends at the block's end.
  EXPECT_EQ(DropOf({{CF_TEXT, Bytes("open", false)}})->GetFragmentText().ToString(), "open");
}

// The enumerator copies each format, including a deep copy of a target device, and Next, Skip,
// Reset and Clone each keep their own position.
TEST_F(DragDropTest, TheFormatEnumeratorCopiesSkipsAndClones) {
  FORMATETC formats[3] = {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                          {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                          {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
  // The second format points at a task-memory target device, to show the enumerator copies it.
  auto* device = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(sizeof(DVTARGETDEVICE)));
  std::memset(device, 0, sizeof(DVTARGETDEVICE));
  device->tdSize = sizeof(DVTARGETDEVICE);
  formats[1].ptd = device;
  IEnumFORMATETC* enumerator = nullptr;
  // A zero count and a null array are both rejected.
  EXPECT_EQ(client::OleFormatEnumerator::CreateEnumFormatEtc(0, formats, &enumerator),
            E_INVALIDARG);
  EXPECT_EQ(client::OleFormatEnumerator::CreateEnumFormatEtc(3, nullptr, &enumerator),
            E_INVALIDARG);
  ASSERT_EQ(client::OleFormatEnumerator::CreateEnumFormatEtc(3, formats, &enumerator), S_OK);
  // The original device is freed at once; the enumerator must hold its own copy.
  CoTaskMemFree(device);

  FORMATETC out[5];
  ULONG fetched = 0;
  EXPECT_EQ(enumerator->Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  ASSERT_NE(out[1].ptd, nullptr);  // a copy of its own
  EXPECT_EQ(out[1].ptd->tdSize, sizeof(DVTARGETDEVICE));
  // The caller owns each copied device and must free it, or the fixture's task memory check fails.
  CoTaskMemFree(out[1].ptd);
  IEnumFORMATETC* clone = nullptr;
  // The clone starts at the enumerator's position, after the first two formats.
  ASSERT_EQ(enumerator->Clone(&clone), S_OK);
  // Five asked with one left: one is returned and the answer is S_FALSE.
  EXPECT_EQ(enumerator->Next(5, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(out[0].cfFormat, CF_HDROP);
  // The clone's position is its own and did not move with the original's Next.
  EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
  EXPECT_EQ(out[0].cfFormat, CF_HDROP);
  EXPECT_EQ(enumerator->Reset(), S_OK);
  // Skipping exactly to the end is S_OK; one more step past it is S_FALSE.
  EXPECT_EQ(enumerator->Skip(3), S_OK);
  EXPECT_EQ(enumerator->Skip(1), S_FALSE);
  clone->Release();
  enumerator->Release();
}

// Text-only drag data yields a data object that answers only wide text in global memory; narrow
// text and a file medium are refused, and setting data or asking for a canonical format is not
// implemented.
TEST_F(DragDropTest, TheDataObjectAnswersOnlyItsOwnFormats) {
  Microsoft::WRL::ComPtr<client::OleDataObject> object = client::DragDataToDataObject([] {
    CefRefPtr<CefDragData> drag = CefDragData::Create();
    drag->SetFragmentText("t");
    return drag;
  }());
  FORMATETC text = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC narrow = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC as_file = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE};
  EXPECT_EQ(object->QueryGetData(&text), S_OK);
  EXPECT_EQ(object->QueryGetData(&narrow), DV_E_FORMATETC);
  EXPECT_EQ(object->QueryGetData(&as_file), DV_E_FORMATETC);
  STGMEDIUM medium{};
  EXPECT_EQ(object->GetData(&narrow, &medium), DV_E_FORMATETC);
  EXPECT_EQ(object->SetData(&text, &medium, FALSE), E_NOTIMPL);
  FORMATETC canonical = text;
  // A dummy pointer in ptd shows that GetCanonicalFormatEtc clears it even while failing.
  canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&medium);
  EXPECT_EQ(object->GetCanonicalFormatEtc(&text, &canonical), E_NOTIMPL);
  EXPECT_EQ(canonical.ptd, nullptr);
}

TEST_F(DragDropTest, TheMemoryStreamGrowsSeeksAndNeverShowsOldMemory) {
  // The grow step is four bytes.
  CefRefPtr<client::MemoryWriteStream> stream(new client::MemoryWriteStream(4));
  // Exactly the grow step already grows the buffer (the room test is strictly less-than).
  EXPECT_EQ(stream->Write("abcd", 1, 4), 4u);
  EXPECT_EQ(stream->Tell(), 4);
  // Capacity is now 8: from the end, a negative offset counts by its magnitude.
  EXPECT_EQ(stream->Seek(-2, 2), 0);
  EXPECT_EQ(stream->Tell(), 6);
  // From the end at capacity 8, an offset of 9 would land before zero: refused, and the position
  // stays at 6.
  EXPECT_EQ(stream->Seek(9, 2), -1);
  EXPECT_EQ(stream->Tell(), 6);
  // From 6 back by 7 is -1: refused.
  EXPECT_EQ(stream->Seek(-7, 1), -1);
  EXPECT_EQ(stream->Seek(1, 1), 0);
  EXPECT_EQ(stream->Tell(), 7);
  // Written after a gap: the gap reads as zeros.
  EXPECT_EQ(stream->Write("z", 1, 1), 1u);
  const char* data = static_cast<const char*>(stream->GetData());
  EXPECT_EQ(std::string(data, 8), std::string("abcd\0\0\0z", 8));
  // The data size is 8: up to the last written byte.
  EXPECT_EQ(stream->GetDataSize(), 8);
  EXPECT_EQ(stream->Seek(0, 0), 0);
  // Origins 0, 1 and 2 are start, current and end; any other origin is refused.
  EXPECT_EQ(stream->Seek(0, 3), -1);
  EXPECT_EQ(stream->Flush(), 0);
  EXPECT_FALSE(stream->MayBlock());
}

}  // namespace
