// Pictures through the Windows Imaging Component: its decoder for the file's kind, its
// converter to 8-bit BGRA (16-bit samples by their high byte), then R and B swapped.
#include <windows.h>
#include <wincodec.h>

#include <memory>
#include <utility>

#include "picture/platform_decoder.h"

namespace lumetra::picture {
namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so no test is needed here.
struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using Com = std::unique_ptr<T, ComRelease>;

// COM for this thread while a picture is decoded; a thread that has it already keeps its own.
class ComScope {
 public:
  ComScope()
      : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  // CoInitializeEx also succeeds, with S_FALSE, on a thread that already has COM in this mode, and
  // that call too must be balanced. When it fails because the thread has another mode, there is
  // nothing to undo, and uninitialising would take away the thread's own COM.
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

// Eight digits, the highest four bits first: E_FAIL gives "0x80004005", its 8 from shift 28 and
// its last 5 from shift 0.
std::string Hex(HRESULT result) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text += kHex[(static_cast<unsigned long>(result) >> shift) & 0x0F];
  }
  return text;
}

// The size serves only the out-of-memory message; callers pass 0, 0 until the frame has told its
// own.
DecodedSource Failure(HRESULT result, PictureFormat format, std::uint32_t width,
                      std::uint32_t height) {
  const std::string_view name = FormatName(format);
  switch (result) {
    case E_OUTOFMEMORY:
      return DecodedSource::OutOfMemory(width, height);
    case WINCODEC_ERR_COMPONENTNOTFOUND:
      return DecodedSource::Refused(NotRead(KindOf(format)));
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_STREAMNOTAVAILABLE:
    case HRESULT_FROM_WIN32(ERROR_HANDLE_EOF):
      return DecodedSource::Refused(DataEndsEarly("the " + std::string(name)));
    default:
      break;
  }
  return DecodedSource::Refused(PixelDataDamaged(name) + " (the Imaging Component gives " +
                                Hex(result) + ")");
}

}  // namespace

// A true answer promises no codec: a kind whose codec is not installed fails later with
// WINCODEC_ERR_COMPONENTNOTFOUND, which Failure turns into the same "not read" refusal.
bool PlatformMayDecode(PictureFormat format) {
  switch (format) {
    case PictureFormat::kTiff:
    case PictureFormat::kIco:
    case PictureFormat::kWebp:
    case PictureFormat::kHeif:
    case PictureFormat::kAvif:
      return true;
    default:
      break;
  }
  return false;
}

DecodedSource DecodeOnPlatform(PictureFormat format, std::span<const std::uint8_t> file) {
  // Declared before the COM pointers, so destroyed after them: each object must be released before
  // CoUninitialize runs.
  const ComScope com;
  IWICImagingFactory* rawFactory = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&rawFactory));
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  const Com<IWICImagingFactory> factory(rawFactory);
  // The stream works on the caller's bytes without a copy, so `file` must stay alive until the
  // decoder is released, which happens before this function returns. The cast of its size to a
  // DWORD loses nothing, since DecodeSourceImage refuses files above INT_MAX bytes.
  IWICStream* rawStream = nullptr;
  hr = factory->CreateStream(&rawStream);
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  const Com<IWICStream> stream(rawStream);
  // The stream only reads the bytes it is given.
  hr =
      stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  IWICBitmapDecoder* rawDecoder = nullptr;
  hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                        &rawDecoder);
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  const Com<IWICBitmapDecoder> decoder(rawDecoder);
  IWICBitmapFrameDecode* rawFrame = nullptr;
  hr = decoder->GetFrame(0, &rawFrame);
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  const Com<IWICBitmapFrameDecode> frame(rawFrame);
  UINT width = 0, height = 0;
  hr = frame->GetSize(&width, &height);
  if (FAILED(hr)) return Failure(hr, format, 0, 0);
  // The kinds that we do not check are held to the limit here, before their pixels are made.
  if (std::string why = SizeRefusal(width, height); !why.empty()) {
    return DecodedSource::Refused(why);
  }
  IWICBitmapSource* rawConverted = nullptr;
  // The converter works on demand: pixels are decoded when CopyPixels asks for them, so damaged
  // data may show only there, and that result is checked as well.
  hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), &rawConverted);
  if (FAILED(hr)) return Failure(hr, format, width, height);
  const Com<IWICBitmapSource> converted(rawConverted);
  const std::size_t bytes = std::size_t{width} * height * 4;
  PictureMemory rgba = AllocatePicture(bytes);
  if (!rgba) return DecodedSource::OutOfMemory(width, height);
  // No rectangle means the whole picture. Rows of width * 4 bytes leave no padding, so the loop
  // below can run over the buffer as one row of pixels.
  hr = converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(bytes), rgba.get());
  if (FAILED(hr)) return Failure(hr, format, width, height);
  // Bytes 0 and 2 of each pixel change places, green and alpha stay: 10, 20, 30, 255 becomes 30,
  // 20, 10, 255.
  for (std::size_t i = 0; i < bytes; i += 4) std::swap(rgba.get()[i], rgba.get()[i + 2]);
  DecodedSource result;
  result.image = SourceImage(std::move(rgba), width, height);
  return result;
}

}  // namespace lumetra::picture
