// Where the frames of the last multi-frame file lie, kept while the same
// bytes come back. Process-wide, not per decoder: a caller opening a new
// decoder for each load of one file (/mi copies, the same /i given again)
// would otherwise walk all its frames on every open.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>

#include "imaging/codecs/codec.h"

namespace platform::imaging::codec_detail {

// Larger files are not kept, here or by the decoder's file bytes: holding
// them would double the memory of their loads.
constexpr std::size_t max_indexed_file_bytes = std::size_t{64} << 20;

template <class Index>
class frame_index_cache {
 public:
  // The index kept for bytes equal to `data`; null when there is none.
  std::shared_ptr<const Index> find(const byte_vector& data) const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!data_ || data_->size() != data.size()) return nullptr;
    if (data_.get() != &data && std::memcmp(data_->data(), data.data(), data.size()) != 0) return nullptr;
    return index_;
  }

  void keep(const std::shared_ptr<const byte_vector>& data, std::shared_ptr<const Index> index) {
    if (!data || data->size() > max_indexed_file_bytes) return;
    std::lock_guard<std::mutex> hold(mutex_);
    data_ = data;
    index_ = std::move(index);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const byte_vector> data_;
  std::shared_ptr<const Index> index_;
};

}  // namespace platform::imaging::codec_detail
