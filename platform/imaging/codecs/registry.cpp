/*
 * Holds the decoder and encoder lists, each built once on first call as a function-local static
 * and returned by reference, so every caller shares the same constant list.
 */
#include "imaging/codecs/codec.h"

namespace platform::imaging {

const std::vector<decoder_registration>& decoder_registry() {
  // Entries stay in the order written here.
  static const std::vector<decoder_registration> list{png_decoder, bmp_decoder, ico_decoder,
                                                      jpeg_decoder, gif_decoder, tiff_decoder};
  return list;
}

const std::vector<encoder_registration>& encoder_registry() {
  static const std::vector<encoder_registration> list{bmp_encoder, png_encoder, jpeg_encoder,
                                                      tiff_encoder};
  return list;
}

}  // namespace platform::imaging
