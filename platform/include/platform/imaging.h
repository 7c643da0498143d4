// The imaging component: factory, decoders, encoders, converter, scaler,
// clipper, in-memory bitmaps and locks, behind COM interfaces with the
// Windows names, arguments and result codes.
#pragma once

#include "platform/com.h"
#include "platform/shell.h"

using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;
using WICColor = std::uint32_t;  // 0xAARRGGBB
using WICInProcPointer = BYTE*;

struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// Result codes.
constexpr HRESULT WINCODEC_ERR_WRONGSTATE = make_hresult(0x88982F04u);
constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = make_hresult(0x88982F05u);
constexpr HRESULT WINCODEC_ERR_UNKNOWNIMAGEFORMAT = make_hresult(0x88982F07u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDVERSION = make_hresult(0x88982F0Bu);
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = make_hresult(0x88982F0Cu);
constexpr HRESULT WINCODEC_ERR_ALREADYLOCKED = make_hresult(0x88982F0Du);
constexpr HRESULT WINCODEC_ERR_PROPERTYNOTFOUND = make_hresult(0x88982F40u);
constexpr HRESULT WINCODEC_ERR_CODECNOTHUMBNAIL = make_hresult(0x88982F44u);
constexpr HRESULT WINCODEC_ERR_PALETTEUNAVAILABLE = make_hresult(0x88982F45u);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = make_hresult(0x88982F50u);
constexpr HRESULT WINCODEC_ERR_IMAGESIZEOUTOFRANGE = make_hresult(0x88982F51u);
constexpr HRESULT WINCODEC_ERR_TOOMUCHMETADATA = make_hresult(0x88982F52u);
constexpr HRESULT WINCODEC_ERR_BADIMAGE = make_hresult(0x88982F60u);
constexpr HRESULT WINCODEC_ERR_BADHEADER = make_hresult(0x88982F61u);
constexpr HRESULT WINCODEC_ERR_FRAMEMISSING = make_hresult(0x88982F62u);
constexpr HRESULT WINCODEC_ERR_BADMETADATAHEADER = make_hresult(0x88982F63u);
constexpr HRESULT WINCODEC_ERR_BADSTREAMDATA = make_hresult(0x88982F70u);
constexpr HRESULT WINCODEC_ERR_STREAMWRITE = make_hresult(0x88982F71u);
constexpr HRESULT WINCODEC_ERR_STREAMREAD = make_hresult(0x88982F72u);
constexpr HRESULT WINCODEC_ERR_STREAMNOTAVAILABLE = make_hresult(0x88982F73u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = make_hresult(0x88982F80u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDOPERATION = make_hresult(0x88982F81u);
constexpr HRESULT WINCODEC_ERR_INVALIDREGISTRATION = make_hresult(0x88982F8Au);
constexpr HRESULT WINCODEC_ERR_COMPONENTINITIALIZEFAILURE = make_hresult(0x88982F8Bu);
constexpr HRESULT WINCODEC_ERR_INSUFFICIENTBUFFER = make_hresult(0x88982F8Cu);
constexpr HRESULT WINCODEC_ERR_DUPLICATEMETADATAPRESENT = make_hresult(0x88982F8Du);
constexpr HRESULT WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE = make_hresult(0x88982F8Eu);
constexpr HRESULT WINCODEC_ERR_UNEXPECTEDSIZE = make_hresult(0x88982F8Fu);
constexpr HRESULT WINCODEC_ERR_INVALIDQUERYREQUEST = make_hresult(0x88982F90u);

namespace platform {
// What one file may cost to decode. A few bytes can describe a large image
// (deflate, LZW and RLE all compress a flat area a thousandfold), so the
// decoders bound what headers claim, before any pixel is decoded.
//
// The most pixels one decoded frame may hold (16384 x 16384, 1 GiB as 32-bit
// pixels): every decoder refuses a larger header with
// WINCODEC_ERR_IMAGESIZEOUTOFRANGE before allocating anything for it.
constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 28;
// The most pixels all frames of one file may hold together (GIF images, TIFF
// pages, icon entries): two of the largest frames, far past any icon or
// animation, so that a file costs at most twice its largest frame. A file
// claiming more is refused by its open with E_FILE_PIXELS, before any frame
// is decoded. Frames over max_image_pixels count nothing: each is refused on
// its own.
constexpr std::uint64_t max_file_pixels = std::uint64_t{2} << 28;
// Scans of one JPEG file: each is a pass over the blocks of its components.
// Real encoders write a few dozen at most, a few passes over each component.
// Over either bound: E_JPEG_SCANS, before the scan's data is read.
constexpr int max_jpeg_scans = 256;
// 8x8 blocks of all scans together: 64 passes over one component of the
// largest frame.
constexpr std::uint64_t max_jpeg_scan_blocks = std::uint64_t{1} << 28;

// This layer's own refusals, beside the WIC codes, so that a caller can name
// the cause (FACILITY_ITF, past the codes Windows reserves there).
constexpr HRESULT E_SHARED_IMAGE_DATA = make_hresult(0x80040201u);  // strips, tiles or icon entries sharing bytes
constexpr HRESULT E_JPEG_SCANS = make_hresult(0x80040202u);         // over max_jpeg_scans or max_jpeg_scan_blocks
constexpr HRESULT E_FILE_PIXELS = make_hresult(0x80040203u);        // over max_file_pixels
}  // namespace platform
constexpr HRESULT WINCODEC_ERR_UNEXPECTEDMETADATATYPE = make_hresult(0x88982F91u);
constexpr HRESULT WINCODEC_ERR_REQUESTONLYVALIDATMETADATAROOT = make_hresult(0x88982F92u);
constexpr HRESULT WINCODEC_ERR_INVALIDQUERYCHARACTER = make_hresult(0x88982F93u);
constexpr HRESULT WINCODEC_ERR_WIN32ERROR = make_hresult(0x88982F94u);
constexpr HRESULT WINCODEC_ERR_INVALIDPROGRESSIVELEVEL = make_hresult(0x88982F95u);

// Enumerations.
enum WICDecodeOptions { WICDecodeMetadataCacheOnDemand = 0, WICDecodeMetadataCacheOnLoad = 1 };
enum WICBitmapCreateCacheOption {
  WICBitmapNoCache = 0,
  WICBitmapCacheOnDemand = 1,
  WICBitmapCacheOnLoad = 2,
};
enum WICBitmapEncoderCacheOption {
  WICBitmapEncoderCacheInMemory = 0,
  WICBitmapEncoderCacheTempFile = 1,
  WICBitmapEncoderNoCache = 2,
};
enum WICBitmapLockFlags { WICBitmapLockRead = 1, WICBitmapLockWrite = 2 };
enum WICBitmapDitherType {
  WICBitmapDitherTypeNone = 0,
  WICBitmapDitherTypeSolid = 0,
  WICBitmapDitherTypeOrdered4x4 = 1,
  WICBitmapDitherTypeOrdered8x8 = 2,
  WICBitmapDitherTypeOrdered16x16 = 3,
  WICBitmapDitherTypeSpiral4x4 = 4,
  WICBitmapDitherTypeSpiral8x8 = 5,
  WICBitmapDitherTypeDualSpiral4x4 = 6,
  WICBitmapDitherTypeDualSpiral8x8 = 7,
  WICBitmapDitherTypeErrorDiffusion = 8,
};
enum WICBitmapPaletteType {
  WICBitmapPaletteTypeCustom = 0,
  WICBitmapPaletteTypeMedianCut = 1,
  WICBitmapPaletteTypeFixedBW = 2,
  WICBitmapPaletteTypeFixedHalftone8 = 3,
  WICBitmapPaletteTypeFixedHalftone27 = 4,
  WICBitmapPaletteTypeFixedHalftone64 = 5,
  WICBitmapPaletteTypeFixedHalftone125 = 6,
  WICBitmapPaletteTypeFixedHalftone216 = 7,
  WICBitmapPaletteTypeFixedWebPalette = 7,
  WICBitmapPaletteTypeFixedHalftone252 = 8,
  WICBitmapPaletteTypeFixedHalftone256 = 9,
  WICBitmapPaletteTypeFixedGray4 = 10,
  WICBitmapPaletteTypeFixedGray16 = 11,
  WICBitmapPaletteTypeFixedGray256 = 12,
};
enum WICBitmapInterpolationMode {
  WICBitmapInterpolationModeNearestNeighbor = 0,
  WICBitmapInterpolationModeLinear = 1,
  WICBitmapInterpolationModeCubic = 2,
  WICBitmapInterpolationModeFant = 3,
  WICBitmapInterpolationModeHighQualityCubic = 4,
};
enum WICComponentType {
  WICDecoder = 0x1,
  WICEncoder = 0x2,
  WICPixelFormatConverter = 0x4,
  WICMetadataReader = 0x8,
  WICMetadataWriter = 0x10,
  WICPixelFormat = 0x20,
  WICAllComponents = 0x3f,
};
enum WICBitmapDecoderCapabilities {
  WICBitmapDecoderCapabilitySameEncoder = 0x1,
  WICBitmapDecoderCapabilityCanDecodeAllImages = 0x2,
  WICBitmapDecoderCapabilityCanDecodeSomeImages = 0x4,
  WICBitmapDecoderCapabilityCanEnumerateMetadata = 0x8,
  WICBitmapDecoderCapabilityCanDecodeThumbnail = 0x10,
};

// Class identifiers.
extern const CLSID CLSID_WICImagingFactory;  // {CACAF262-9370-4615-A13B-9F5539DA4C0A}
extern const CLSID CLSID_WICImagingFactory1;

// Container formats.
extern const GUID GUID_ContainerFormatBmp;
extern const GUID GUID_ContainerFormatPng;
extern const GUID GUID_ContainerFormatIco;
extern const GUID GUID_ContainerFormatJpeg;
extern const GUID GUID_ContainerFormatTiff;
extern const GUID GUID_ContainerFormatGif;

// Pixel formats.
extern const GUID GUID_WICPixelFormatDontCare;
extern const GUID GUID_WICPixelFormat1bppIndexed;
extern const GUID GUID_WICPixelFormat2bppIndexed;
extern const GUID GUID_WICPixelFormat4bppIndexed;
extern const GUID GUID_WICPixelFormat8bppIndexed;
extern const GUID GUID_WICPixelFormatBlackWhite;
extern const GUID GUID_WICPixelFormat2bppGray;
extern const GUID GUID_WICPixelFormat4bppGray;
extern const GUID GUID_WICPixelFormat8bppGray;
extern const GUID GUID_WICPixelFormat16bppGray;
extern const GUID GUID_WICPixelFormat16bppBGR555;
extern const GUID GUID_WICPixelFormat16bppBGR565;
extern const GUID GUID_WICPixelFormat16bppBGRA5551;
extern const GUID GUID_WICPixelFormat24bppBGR;
extern const GUID GUID_WICPixelFormat24bppRGB;
extern const GUID GUID_WICPixelFormat32bppBGR;
extern const GUID GUID_WICPixelFormat32bppBGRA;
extern const GUID GUID_WICPixelFormat32bppPBGRA;
extern const GUID GUID_WICPixelFormat32bppRGB;
extern const GUID GUID_WICPixelFormat32bppRGBA;
extern const GUID GUID_WICPixelFormat32bppPRGBA;
extern const GUID GUID_WICPixelFormat48bppRGB;
extern const GUID GUID_WICPixelFormat48bppBGR;
extern const GUID GUID_WICPixelFormat64bppRGBA;
extern const GUID GUID_WICPixelFormat64bppBGRA;
extern const GUID GUID_WICPixelFormat64bppPRGBA;
extern const GUID GUID_WICPixelFormat64bppBGRAFixedPoint;
extern const GUID GUID_WICPixelFormat32bppCMYK;
extern const GUID GUID_WICPixelFormat64bppCMYK;

// Interfaces.
PLATFORM_DECLARE_IID(IPropertyBag2)
PLATFORM_DECLARE_IID(IWICPalette)
PLATFORM_DECLARE_IID(IWICBitmapSource)
PLATFORM_DECLARE_IID(IWICBitmapLock)
PLATFORM_DECLARE_IID(IWICBitmap)
PLATFORM_DECLARE_IID(IWICFormatConverter)
PLATFORM_DECLARE_IID(IWICBitmapScaler)
PLATFORM_DECLARE_IID(IWICBitmapClipper)
PLATFORM_DECLARE_IID(IWICBitmapFrameDecode)
PLATFORM_DECLARE_IID(IWICBitmapDecoder)
PLATFORM_DECLARE_IID(IWICBitmapFrameEncode)
PLATFORM_DECLARE_IID(IWICBitmapEncoder)
PLATFORM_DECLARE_IID(IWICComponentInfo)
PLATFORM_DECLARE_IID(IWICPixelFormatInfo)
PLATFORM_DECLARE_IID(IWICImagingFactory)

// Encoder options. Names the encoders know: "EnableV5Header32bppBGRA" (BMP,
// VT_BOOL), "ImageQuality" (JPEG, VT_R4 0..1), "TiffCompressionMethod" (TIFF,
// VT_UI1), "InterlaceOption" (PNG, VT_BOOL), "FilterOption" (PNG, VT_UI1).
struct PROPBAG2 {
  DWORD dwType;
  VARTYPE vt;
  std::uint16_t cfType;
  DWORD dwHint;
  LPOLESTR pstrName;
  CLSID clsid;
};

struct IPropertyBag2 : IUnknown {
  virtual HRESULT Read(ULONG count, PROPBAG2* bag, void* error_log, VARIANT* values,
                       HRESULT* results) = 0;
  virtual HRESULT Write(ULONG count, PROPBAG2* bag, VARIANT* values) = 0;
  virtual HRESULT CountProperties(ULONG* count) = 0;
  virtual HRESULT GetPropertyInfo(ULONG first, ULONG count, PROPBAG2* bag, ULONG* found) = 0;
};

struct IWICPalette : IUnknown {
  virtual HRESULT InitializeCustom(WICColor* colors, UINT count) = 0;
  virtual HRESULT GetColorCount(UINT* count) = 0;
  virtual HRESULT GetColors(UINT count, WICColor* colors, UINT* actual) = 0;
  virtual HRESULT HasAlpha(BOOL* has_alpha) = 0;
};

struct IWICBitmapSource : IUnknown {
  virtual HRESULT GetSize(UINT* width, UINT* height) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT GetResolution(double* dpi_x, double* dpi_y) = 0;
  virtual HRESULT CopyPalette(IWICPalette* palette) = 0;
  // rect null = whole image. Fails with E_INVALIDARG for a rectangle outside
  // the image and WINCODEC_ERR_INSUFFICIENTBUFFER for a short buffer.
  virtual HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) = 0;
};

struct IWICBitmapLock : IUnknown {
  virtual HRESULT GetSize(UINT* width, UINT* height) = 0;
  virtual HRESULT GetStride(UINT* stride) = 0;
  virtual HRESULT GetDataPointer(UINT* buffer_size, WICInProcPointer* data) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
};

struct IWICBitmap : IWICBitmapSource {
  virtual HRESULT Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) = 0;
  virtual HRESULT SetPalette(IWICPalette* palette) = 0;
  virtual HRESULT SetResolution(double dpi_x, double dpi_y) = 0;
};

struct IWICFormatConverter : IWICBitmapSource {
  virtual HRESULT Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dst_format,
                             WICBitmapDitherType dither, IWICPalette* palette,
                             double alpha_threshold_percent, WICBitmapPaletteType palette_type) = 0;
  virtual HRESULT CanConvert(REFWICPixelFormatGUID src_format, REFWICPixelFormatGUID dst_format,
                             BOOL* can_convert) = 0;
};

struct IWICBitmapScaler : IWICBitmapSource {
  virtual HRESULT Initialize(IWICBitmapSource* source, UINT width, UINT height,
                             WICBitmapInterpolationMode mode) = 0;
};

struct IWICBitmapClipper : IWICBitmapSource {
  virtual HRESULT Initialize(IWICBitmapSource* source, const WICRect* rect) = 0;
};

struct IWICBitmapFrameDecode : IWICBitmapSource {
  virtual HRESULT GetThumbnail(IWICBitmapSource** thumbnail) = 0;
};

struct IWICBitmapDecoder : IUnknown {
  virtual HRESULT QueryCapability(IStream* stream, DWORD* capability) = 0;
  virtual HRESULT Initialize(IStream* stream, WICDecodeOptions options) = 0;
  virtual HRESULT GetContainerFormat(GUID* format) = 0;
  virtual HRESULT GetFrameCount(UINT* count) = 0;
  virtual HRESULT GetFrame(UINT index, IWICBitmapFrameDecode** frame) = 0;
};

struct IWICBitmapFrameEncode : IUnknown {
  virtual HRESULT Initialize(IPropertyBag2* options) = 0;
  virtual HRESULT SetSize(UINT width, UINT height) = 0;
  virtual HRESULT SetResolution(double dpi_x, double dpi_y) = 0;
  // Answers in *format the nearest format the encoder writes.
  virtual HRESULT SetPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT SetPalette(IWICPalette* palette) = 0;
  virtual HRESULT WritePixels(UINT line_count, UINT stride, UINT buffer_size, BYTE* pixels) = 0;
  virtual HRESULT WriteSource(IWICBitmapSource* source, WICRect* rect) = 0;
  virtual HRESULT Commit() = 0;
};

struct IWICBitmapEncoder : IUnknown {
  virtual HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption cache) = 0;
  virtual HRESULT GetContainerFormat(GUID* format) = 0;
  virtual HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) = 0;
  virtual HRESULT Commit() = 0;
};

struct IWICComponentInfo : IUnknown {
  virtual HRESULT GetComponentType(WICComponentType* type) = 0;
  virtual HRESULT GetCLSID(CLSID* clsid) = 0;
};

struct IWICPixelFormatInfo : IWICComponentInfo {
  virtual HRESULT GetFormatGUID(GUID* format) = 0;
  virtual HRESULT GetBitsPerPixel(UINT* bits) = 0;
  virtual HRESULT GetChannelCount(UINT* channels) = 0;
};

struct IWICImagingFactory : IUnknown {
  virtual HRESULT CreateDecoderFromFilename(LPCWSTR file, const GUID* vendor, DWORD access,
                                            WICDecodeOptions options, IWICBitmapDecoder** decoder) = 0;
  virtual HRESULT CreateDecoderFromStream(IStream* stream, const GUID* vendor,
                                          WICDecodeOptions options, IWICBitmapDecoder** decoder) = 0;
  virtual HRESULT CreateDecoder(REFGUID container, const GUID* vendor, IWICBitmapDecoder** decoder) = 0;
  virtual HRESULT CreateEncoder(REFGUID container, const GUID* vendor, IWICBitmapEncoder** encoder) = 0;
  virtual HRESULT CreateComponentInfo(REFCLSID component, IWICComponentInfo** info) = 0;
  virtual HRESULT CreatePalette(IWICPalette** palette) = 0;
  virtual HRESULT CreateFormatConverter(IWICFormatConverter** converter) = 0;
  virtual HRESULT CreateBitmapScaler(IWICBitmapScaler** scaler) = 0;
  virtual HRESULT CreateBitmapClipper(IWICBitmapClipper** clipper) = 0;
  virtual HRESULT CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format,
                               WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;
  virtual HRESULT CreateBitmapFromSource(IWICBitmapSource* source, WICBitmapCreateCacheOption option,
                                         IWICBitmap** bitmap) = 0;
  virtual HRESULT CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format,
                                         UINT stride, UINT buffer_size, BYTE* buffer,
                                         IWICBitmap** bitmap) = 0;
};

namespace platform {
// What IWICImagingFactory::CreateBitmapFromSource with WICBitmapCacheOnLoad
// makes of each initialised scaler, made at once: scalers over the same
// in-memory pixels read each source row once for all of them. On failure
// every bitmaps[i] is null.
HRESULT create_scaled_bitmaps(UINT count, IWICBitmapScaler* const* scalers, IWICBitmap** bitmaps);
}  // namespace platform
