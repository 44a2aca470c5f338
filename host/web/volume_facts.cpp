/*
 * Asks the engine, through an optional export, to describe the volumes of a source and gathers
 * what its callback reports into a map by name.
 */
#include "volume_facts.h"

#include "contract/engine_extensions.h"

namespace salvor::web {
namespace {

void SALVOR_CDECL Collect(void* cookie, const KqVolumeFacts* f) {
  auto* found = static_cast<std::map<std::u16string, VolumeFacts>*>(cookie);
  // A larger structSize passes, so a record with fields added at its end is still read.
  if (f == nullptr || f->structSize < sizeof(KqVolumeFacts) || f->name == nullptr) return;
  VolumeFacts facts{f->partition, f->offset, f->length, f->fileSystem != nullptr ? Utf8Shown(f->fileSystem) : ""};
  // The first record of a name stays; emplace ignores a later one.
  found->emplace(std::u16string(f->name), std::move(facts));
}

}  // namespace

std::map<std::u16string, VolumeFacts> EngineVolumeFacts(const kit::PluginHost& host, const std::u16string& source) {
  std::map<std::u16string, VolumeFacts> found;
  const auto describe = reinterpret_cast<KqDescribeVolumesFn>(host.EngineExport(kExportKqDescribeVolumes));
  // A negative result drops even the records already collected.
  if (describe == nullptr || source.empty() || describe(source.c_str(), &Collect, &found) < 0) return {};
  return found;
}

Json VolumeFactsJson(const VolumeFacts& facts) {
  return Json{{"partition", facts.partition}, {"fileSystem", facts.fileSystem}, {"offset", facts.offset},
              {"size", facts.length}};
}

}  // namespace salvor::web
