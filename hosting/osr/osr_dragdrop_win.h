// Windows drag and drop for a windowless browser: the window's OLE drop target (which also runs
// the drags the browser starts), the drop source, the data object and its format enumerator,
// and the conversions between the engine's drag data and OLE data objects.
#pragma once

#include <vector>

#include "hosting/osr/osr_drag_events.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/win/windows.h"
#include "platform/win/wrl/client.h"
#include "platform/win/wrl/implements.h"

namespace client {

// The engine's drag operations and OLE's drop effects: copy, link and move map both ways; other
// bits are dropped.
DWORD DragOperationToDropEffect(CefRenderHandler::DragOperationsMask operation);
CefRenderHandler::DragOperationsMask DropEffectToDragOperation(DWORD effect);

class OleDropTarget
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, IDropTarget> {
 public:
  // `callback` may be null (every drag event then answers E_UNEXPECTED).
  static Microsoft::WRL::ComPtr<OleDropTarget> Create(OsrDragEvents* callback, HWND hwnd);

  // Runs the OLE drag loop for a drag the browser started; the operation that ended it (none
  // when it did not end in a drop).
  CefRenderHandler::DragOperationsMask StartDragging(CefRefPtr<CefBrowser> browser,
                                                     CefRefPtr<CefDragData> drag_data,
                                                     CefRenderHandler::DragOperationsMask allowed_ops,
                                                     int x, int y);

  // IDropTarget
  HRESULT DragEnter(IDataObject* data_object, DWORD key_state, POINTL cursor_position,
                    DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL cursor_position, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data_object, DWORD key_state, POINTL cursor_position,
               DWORD* effect) override;

 private:
  OleDropTarget(OsrDragEvents* callback, HWND hwnd);
  ~OleDropTarget() override = default;
  CefMouseEvent ToMouseEvent(POINTL cursor_position, DWORD key_state) const;

  OsrDragEvents* callback_;
  HWND hwnd_;
  // The data of the drag this window started itself, while it runs.
  CefRefPtr<CefDragData> current_drag_data_;
};

class OleDropSource
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, IDropSource> {
 public:
  static Microsoft::WRL::ComPtr<OleDropSource> Create();

  HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  HRESULT GiveFeedback(DWORD effect) override;

 private:
  OleDropSource() = default;
  ~OleDropSource() override = default;
};

class OleDataObject
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, IDataObject> {
 public:
  // The object owns the media (all TYMED_HGLOBAL).
  static Microsoft::WRL::ComPtr<OleDataObject> Create(const std::vector<FORMATETC>& formats,
                                                      const std::vector<STGMEDIUM>& media);

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* format_in, FORMATETC* format_out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

 private:
  OleDataObject(const std::vector<FORMATETC>& formats, const std::vector<STGMEDIUM>& media);
  ~OleDataObject() override;
  // The index of the first entry that matches the request, or -1.
  int Find(const FORMATETC* format) const;

  ULONG num_formats_;
  std::vector<FORMATETC> formats_;
  std::vector<STGMEDIUM> media_;
};

class OleFormatEnumerator
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, IEnumFORMATETC> {
 public:
  // E_INVALIDARG for no formats or no out pointer, E_OUTOFMEMORY when it cannot be made.
  static HRESULT CreateEnumFormatEtc(UINT count, const FORMATETC* formats,
                                     IEnumFORMATETC** enumerator);

  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** clone) override;

 private:
  OleFormatEnumerator(const FORMATETC* formats, ULONG count, ULONG cursor);
  ~OleFormatEnumerator() override;

  ULONG cursor_;
  ULONG count_;
  std::vector<FORMATETC> formats_;  // target devices in CoTaskMemAlloc memory of their own
};

// A new OleDataObject with the drag data's text, link, HTML and file contents.
Microsoft::WRL::ComPtr<OleDataObject> DragDataToDataObject(CefRefPtr<CefDragData> drag_data);
// New drag data from what the data object offers in the formats the browser understands.
CefRefPtr<CefDragData> DataObjectToDragData(IDataObject* data_object);

}  // namespace client
