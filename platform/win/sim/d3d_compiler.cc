// The shader compiler (d3dcompiler_47.dll's D3DCompile) as a recording function: it checks that
// the entry point is defined and hands back a byte code blob naming it.
#include <optional>
#include <string>

#include "platform/win/d3dcompiler.h"
#include "platform/win/sim/d3d11_internal.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal::graphics;  // NOLINT(build/namespaces): its own parts

namespace {

class SimBlob : public Com<ID3D10Blob> {
 public:
  explicit SimBlob(std::string bytes) : bytes_(std::move(bytes)) {}
  LPVOID GetBufferPointer() override { return bytes_.data(); }
  SIZE_T GetBufferSize() override { return bytes_.size(); }

 private:
  std::string bytes_;
};

HRESULT WINAPI SimD3DCompile(LPCVOID source, SIZE_T source_size, LPCSTR source_name,
                             const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                             LPCSTR entry_point, LPCSTR target, UINT flags1, UINT flags2,
                             ID3DBlob** code, ID3DBlob** error_messages) {
  const std::string entry = entry_point ? entry_point : "";
  const std::string model = target ? target : "";
  Record("D3DCompile", entry + " " + model + " " + std::to_string(flags1) + " " +
                           std::to_string(flags2) + " " + std::to_string(source_size) +
                           (source_name || defines || include ? " extras" : ""));
  if (code) *code = nullptr;
  if (error_messages) *error_messages = nullptr;
  if (!source || !code || source_size == 0) return E_INVALIDARG;
  // The text and its terminating zero; the entry point must be defined in it.
  const std::string text(static_cast<const char*>(source), source_size - 1);
  std::optional<HRESULT> error = Injected("D3DCompile");
  if (!error && text.find(" " + entry + "(") == std::string::npos) error = E_FAIL;
  if (error) {
    if (error_messages) *error_messages = new SimBlob("error X3501: '" + entry + "': entrypoint not found");
    return *error;
  }
  *code = new SimBlob("DXBC " + model + " " + entry);
  return S_OK;
}

}  // namespace

FARPROC win_sim::internal::SimulatedD3DCompile() {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SimD3DCompile));
}
