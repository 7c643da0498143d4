// libjpeg error plumbing shared by the JPEG decoder and encoder.
//
// libjpeg's error exit must not return: it leaves with longjmp to the
// caller's setjmp on `jump`, recording why in `failure`.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "imaging/codecs/codec.h"

namespace platform::imaging::codec_detail {

struct jpeg_errors {
  jpeg_error_mgr mgr;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  HRESULT failure;
};

[[noreturn]] inline void leave_jpeg(j_common_ptr cinfo, HRESULT hr) {
  auto* errors = reinterpret_cast<jpeg_errors*>(cinfo->err);
  errors->failure = hr;
  std::longjmp(errors->jump, 1);
}

// Sets up the manager for cinfo.err: errors and messages go to the given
// handlers, nothing is printed, and `failure` starts as given.
inline jpeg_error_mgr* init_jpeg_errors(jpeg_errors& errors, void (*on_error)(j_common_ptr),
                                        void (*on_message)(j_common_ptr, int), HRESULT failure) {
  jpeg_error_mgr* mgr = jpeg_std_error(&errors.mgr);
  mgr->error_exit = on_error;
  mgr->emit_message = on_message;
  mgr->output_message = [](j_common_ptr) {};
  errors.failure = failure;
  return mgr;
}

}  // namespace platform::imaging::codec_detail
