#include "fidomsg/body_builder.h"

#include <cstring>

BodyBuilder::BodyBuilder(char* area, size_t capacity) : area_(area), capacity_(capacity) { area_[0] = '\0'; }

bool BodyBuilder::append(std::string_view bytes, size_t keepFree) {
  // Compared as room left, never as a sum that could wrap.
  if (bytes.size() > room() || keepFree > room() - bytes.size()) {
    overflowed_ = true;
    return false;
  }
  std::memcpy(area_ + length_, bytes.data(), bytes.size());
  length_ += bytes.size();
  area_[length_] = '\0';
  return true;
}
