#include "puffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

Puffer::Puffer(Puffer&& p) noexcept
    : daten_(std::exchange(p.daten_, nullptr)),
      groesse_(std::exchange(p.groesse_, 0)),
      kapazitaet_(std::exchange(p.kapazitaet_, 0)) {}

Puffer& Puffer::operator=(Puffer&& p) noexcept {
  std::swap(daten_, p.daten_);
  std::swap(groesse_, p.groesse_);
  std::swap(kapazitaet_, p.kapazitaet_);
  return *this;
}

Puffer::~Puffer() { std::free(daten_); }

void Puffer::wachse(std::size_t n) {
  // Doubling keeps appending linear; realloc may move the block, but never
  // copies what a large one holds where the system can remap its pages.
  const std::size_t neu = std::max({groesse_ + n, 2 * kapazitaet_, std::size_t{4096}});
  void* p = std::realloc(daten_, neu);
  if (p == nullptr) throw std::bad_alloc();
  daten_ = static_cast<char*>(p);
  kapazitaet_ = neu;
}
