/*
 * Decodes a PNG held in memory into rows of 8-bit RGBA pixels through the Windows Imaging
 * Component. Cheap checks on the bytes come first, then a chain of stream, decoder, first frame
 * and pixel converter, from which the pixels are copied at the end. Each step that fails returns
 * an error, so no partly filled image gets out.
 */
#include "platform/desktop/png.hpp"

#include <windows.h>

#include <wincodec.h>

#include <algorithm>
#include <climits>

#include "win32/core/com.hpp"
#include "win32/core/win_error.hpp"
#include "win32/desktop/com_scope.hpp"

namespace morvellan::platform {
namespace {

// Far above any icon or badge, far below what could overflow a buffer size.
constexpr UINT kMaxSide = 8192;

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) return error("PNG verisi boş");
  // A decoder may draw what it got of a cut-off image without complaint; a whole PNG ends in IEND.
  constexpr std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  // The length test must come first, as last() needs at least that many bytes. The twelve bytes
  // are the whole IEND chunk, so data with anything after it is refused too.
  if (png.size() < sizeof iend || !std::ranges::equal(png.last(sizeof iend), iend))
    return error("PNG görüntüsü eksik");
  // The stream takes its length as a 32-bit DWORD; a larger size would be cut by the cast below.
  if (png.size() > UINT_MAX) return error("PNG görüntüsü çok büyük");

  // Declared before every ComPtr so that it is destroyed after them: the interfaces must be
  // released while COM is still initialised.
  ComScope com;
  if (!com.usable()) return error("PNG çözücüsü başlatılamadı");
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                       reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG çözücüsü başlatılamadı"));
  ComPtr<IWICStream> stream;
  hr = factory->CreateStream(stream.ReleaseAndGetAddressOf());
  // The stream reads the caller's bytes in place without copying them, so `png` must stay valid
  // until the pixels are copied.
  if (SUCCEEDED(hr))
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()));
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG verisi okunamadı"));
  // The PNG decoder by name: any other format WIC knows is refused, not decoded.
  ComPtr<IWICBitmapDecoder> decoder;
  hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG görüntüsü çözülemedi"));
  ComPtr<IWICBitmapFrameDecode> frame;
  hr = decoder->GetFrame(0, frame.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG görüntüsü çözülemedi"));
  ComPtr<IWICBitmapSource> rgba;
  hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.Get(), rgba.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG görüntüsü dönüştürülemedi"));
  UINT width = 0, height = 0;
  hr = rgba->GetSize(&width, &height);
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG görüntüsü çözülemedi"));
  // Checked before the buffer is sized: at most 8192 * 8192 * 4 = 268435456 bytes, which fits the
  // UINT that CopyPixels takes.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    return error("PNG görüntüsünün boyutu desteklenmiyor");
  Image image{static_cast<int>(width), static_cast<int>(height), {}};
  image.rgba.resize(std::size_t{width} * height * 4);
  // Rows are packed without padding: a 32 by 32 image has a stride of 128 bytes and a buffer of
  // 4096.
  hr = rgba->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()), image.rgba.data());
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "PNG görüntüsü çözülemedi"));
  return image;
}

}  // namespace morvellan::platform
