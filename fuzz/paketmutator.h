// A libFuzzer mutator for ZIP packages (workbooks, templates).
//
// Bytes of a Deflate stream rarely survive a mutation, so plain byte flips
// mostly test the checksum. Three times in four this mutator unpacks the
// package, mutates the content or the name of one entry with libFuzzer's own
// mutations (and its dictionary), and packs it again; XML parts are chosen
// more often than others. Otherwise, and whenever the input is no readable
// package, it mutates the raw bytes, which keeps the ZIP layer itself under
// test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archiv.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* daten, std::size_t groesse,
                                        std::size_t hoechstens);

namespace paketmutator {

// s mutated in place, grown to at most hoechstens bytes.
inline std::string mutiert(std::string s, std::size_t hoechstens) {
  const std::size_t alt = s.size();
  s.resize(std::max({alt, hoechstens, std::size_t{1}}));
  s.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(s.data()), alt, s.size()));
  return s;
}

inline std::size_t mutiere(std::uint8_t* daten, std::size_t groesse, std::size_t hoechstens,
                           unsigned saat) {
  std::minstd_rand zufall(saat);
  if (zufall() % 4 == 0) return LLVMFuzzerMutate(daten, groesse, hoechstens);

  auto paket = archiv::Leser::oeffne(std::string(reinterpret_cast<const char*>(daten), groesse));
  if (!paket || paket->eintraege().empty()) return LLVMFuzzerMutate(daten, groesse, hoechstens);
  const auto& eintraege = paket->eintraege();

  std::vector<std::size_t> xml;
  for (std::size_t i = 0; i < eintraege.size(); ++i)
    if (eintraege[i].name.ends_with(".xml") || eintraege[i].name.ends_with(".rels"))
      xml.push_back(i);
  const std::size_t gewaehlt =
      !xml.empty() && zufall() % 4 != 0 ? xml[zufall() % xml.size()] : zufall() % eintraege.size();

  std::string neu;
  archiv::Schreiber schreiber([&neu](std::string_view bytes) -> Ergebnis<> {
    neu.append(bytes);
    return {};
  });
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    archiv::Kopf k = eintraege[i];
    auto inhalt = paket->lies(i, std::uint64_t{1} << 24);
    if (!inhalt) return LLVMFuzzerMutate(daten, groesse, hoechstens);
    if (i == gewaehlt) {
      if (zufall() % 8 == 0) {
        k.name = mutiert(k.name, k.name.size() + 8);
      } else {
        const std::size_t platz = inhalt->size() + inhalt->size() / 4 + 64;
        *inhalt = mutiert(std::move(*inhalt), platz);
      }
    }
    if (!schreiber.fuegeHinzu(k, std::move(*inhalt)))
      return LLVMFuzzerMutate(daten, groesse, hoechstens);
  }
  if (!schreiber.beende() || neu.size() > hoechstens)
    return LLVMFuzzerMutate(daten, groesse, hoechstens);
  std::memcpy(daten, neu.data(), neu.size());
  return neu.size();
}

}  // namespace paketmutator
