// The portable engine against the files put into images made by standard tools, and
// against the Sleuth Kit engine over the same images: both must list the same objects
// and save the same bytes. libtsk is not taken to be right: where the two differ, the
// test names the difference.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "platform/module.h"
#include "platform/sha256.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using salvor::Utf16ToUtf8;

// FAT keeps local times without a zone: libtsk reads them in the process's zone, this
// engine as UTC. The two agree in UTC, which this process sets before either reads one.
const bool inUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();
using salvor::Utf8ToUtf16;

struct Engine {
  RunUGParseFn parse = nullptr;
  SaveUGFileFn save = nullptr;
  KqLastSaveFn lastSave = nullptr;
  KqLastSaveSha256Fn lastSaveSha256 = nullptr;
  KqSetProblemSinkFn setProblemSink = nullptr;
  SetSearchOrphanedFoldersFn setOrphans = nullptr;
  KqSetCarvingFn setCarving = nullptr;
  KqSetSaveHashingFn setSaveHashing = nullptr;
  KqSetCutSinkFn setCutSink = nullptr;
  KqSetRepairSinkFn setRepairSink = nullptr;
  KqReadableFormatsFn readableFormats = nullptr;
  KqRecognisesSourceFn recognises = nullptr;
};

Engine Load(const char* path) {
  Engine e;
  void* module = salvor::os::LoadModuleFromPath(Utf8ToUtf16(path));
  if (module == nullptr) return e;
  e.parse = reinterpret_cast<RunUGParseFn>(salvor::os::FindSymbol(module, kExportRunUGParse));
  e.save = reinterpret_cast<SaveUGFileFn>(salvor::os::FindSymbol(module, kExportSaveUGFile));
  e.lastSave = reinterpret_cast<KqLastSaveFn>(salvor::os::FindSymbol(module, kExportKqLastSave));
  e.lastSaveSha256 = reinterpret_cast<KqLastSaveSha256Fn>(salvor::os::FindSymbol(module, kExportKqLastSaveSha256));
  e.setProblemSink = reinterpret_cast<KqSetProblemSinkFn>(salvor::os::FindSymbol(module, kExportKqSetProblemSink));
  e.setOrphans = reinterpret_cast<SetSearchOrphanedFoldersFn>(salvor::os::FindSymbol(module, kExportSetSearchOrphanedFolders));
  e.setCarving = reinterpret_cast<KqSetCarvingFn>(salvor::os::FindSymbol(module, kExportKqSetCarving));
  e.setSaveHashing = reinterpret_cast<KqSetSaveHashingFn>(salvor::os::FindSymbol(module, kExportKqSetSaveHashing));
  e.setCutSink = reinterpret_cast<KqSetCutSinkFn>(salvor::os::FindSymbol(module, kExportKqSetCutSink));
  e.setRepairSink = reinterpret_cast<KqSetRepairSinkFn>(salvor::os::FindSymbol(module, kExportKqSetRepairSink));
  e.readableFormats = reinterpret_cast<KqReadableFormatsFn>(salvor::os::FindSymbol(module, kExportKqReadableFormats));
  e.recognises = reinterpret_cast<KqRecognisesSourceFn>(salvor::os::FindSymbol(module, kExportKqRecognisesSource));
  return e;
}

const Engine& Portable() {
  static const Engine e = Load(SALVOR_PORTABLE_ENGINE);
  return e;
}
const Engine& Tsk() {
  static const Engine e = Load(SALVOR_TSK_ENGINE);
  return e;
}

// One reported file or folder, by its path from the volume down.
struct Object {
  std::string path, attributes, created, modified;
  uint32_t type = 0;
  uint64_t size = 0;
  UGElement element{};
  std::u16string name;
  std::vector<uint8_t> data;
  bool deleted() const { return attributes.find("DELETED") != std::string::npos; }
};

struct Listing {
  int32_t result = 0;
  std::multimap<std::string, Object> objects;
  std::vector<std::pair<std::string, std::string>> problems, cuts, repairs;
};

Listing* current = nullptr;
std::map<uint64_t, std::string> pathOfId;
uint8_t cancelByte = 0;

int32_t SALVOR_CDECL OnElement(UGElement* e) {
  Object o;
  o.name = e->name;
  o.type = e->type;
  o.size = e->size;
  o.attributes = Utf16ToUtf8(e->attributes);
  o.created = Utf16ToUtf8(e->created);
  o.modified = Utf16ToUtf8(e->modified);
  const uint64_t parent = e->type == UGVolume ? 0 : e->parentId != 0 ? e->parentId : e->volumeId;
  o.path = (parent != 0 ? pathOfId[parent] + "/" : "") + Utf16ToUtf8(o.name);
  pathOfId[e->id] = o.path;
  o.element = *e;
  if (e->engineData != nullptr) o.data.assign(e->engineData, e->engineData + e->engineDataLength);
  current->objects.emplace(o.path, std::move(o));
  return 0;
}
void SALVOR_CDECL OnProblem(const char16_t* where, const char16_t* reason) {
  current->problems.emplace_back(Utf16ToUtf8(where), Utf16ToUtf8(reason));
}
void SALVOR_CDECL OnCut(const char16_t* where, const char16_t* reason) {
  current->cuts.emplace_back(Utf16ToUtf8(where), Utf16ToUtf8(reason));
}
void SALVOR_CDECL OnRepair(const char16_t* where, const char16_t* reason) {
  current->repairs.emplace_back(Utf16ToUtf8(where), Utf16ToUtf8(reason));
}

// Without `repairSink` a repair reaches the problem sink, as for a host that sets none.
Listing Parse(const Engine& engine, const std::string& image, bool orphans = false, bool carve = false,
              bool repairSink = false) {
  Listing listing;
  current = &listing;
  pathOfId.clear();
  cancelByte = 0;
  engine.setOrphans(orphans ? 1 : 0);
  engine.setCarving(carve ? 1 : 0);
  engine.setProblemSink(OnProblem);
  engine.setCutSink(OnCut);
  engine.setRepairSink(repairSink ? OnRepair : nullptr);
  const std::u16string source = Utf8ToUtf16(image);
  listing.result = engine.parse(source.c_str(), u"key", OnElement, &cancelByte, 0, nullptr, nullptr, nullptr);
  engine.setProblemSink(nullptr);
  engine.setCutSink(nullptr);
  engine.setRepairSink(nullptr);
  current = nullptr;
  return listing;
}

struct Saved {
  int32_t result = 0;
  std::string bytes, reason;
  bool kept = false;
  bool hashed = false;  // the engine gave the hash of what it wrote
  std::string digest;   // that hash, hexadecimal
};

std::string HashOf(const std::string& bytes) {
  salvor::os::Sha256 hash;
  if (!hash.Update(bytes.data(), bytes.size())) return "the hash failed";
  const std::optional<salvor::os::Sha256Digest> digest = hash.Finish();
  return digest ? salvor::os::HexDigest(*digest) : "the hash failed";
}

// A save as the plug-in asks for one: the record rebuilt, the folder Windows-style.
Saved Save(const Engine& engine, const std::string& image, const Object& o, const std::string& folder,
           uint8_t cancel = 0) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  UGElement e = o.element;
  e.name = o.name.c_str();
  e.engineData = o.data.empty() ? nullptr : o.data.data();
  std::u16string directory = u"\\\\?\\" + Utf8ToUtf16(folder) + u"\\";
  for (char16_t& c : directory) {
    if (c == u'/') c = u'\\';
  }
  const std::u16string source = Utf8ToUtf16(image);
  Saved s;
  s.result = engine.save(source.c_str(), &e, directory.c_str(), &cancel);
  char16_t path[4096], reason[1024];
  engine.lastSave(path, 4096, reason, 1024);
  s.reason = Utf16ToUtf8(reason);
  // Where the engine says it wrote it: the output folder's rules may spell the name otherwise.
  const std::string said = Utf16ToUtf8(path);
  const fs::path written = !said.empty() ? fs::path(said) : fs::path(folder) / fs::path(Utf16ToUtf8(o.name));
  s.kept = fs::exists(written);
  std::ifstream in(written, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  s.bytes = bytes.str();
  salvor::os::Sha256Digest digest{};
  s.hashed = engine.lastSaveSha256 != nullptr && engine.lastSaveSha256(digest.data()) != 0;
  if (s.hashed) s.digest = salvor::os::HexDigest(digest);
  return s;
}

std::string Images() { return SALVOR_PORTABLE_IMAGES; }
std::string Scratch() { return (fs::temp_directory_path() / ("portable_engine_" + std::to_string(getpid()))).string(); }

const char* const kImages[] = {"fat12.img",  "fat16.img", "fat32.img",   "ntfs.img",  "exfat.img", "mbr_extended.img",
                               "split/disk.img.001", "dynamic.vhd", "fixed.vhd", "gpt.img", "gpt_backup.img", "disk4k.img"};

class EachImage : public ::testing::TestWithParam<const char*> {};

// Every file put into the image is listed where it was put, live, with its size, and
// saved byte for byte.
TEST_P(EachImage, GivesBackEveryFilePutIntoIt) {
  const std::string image = Images() + "/" + GetParam();
  const fs::path content = fs::path(Images()) / "content" / fs::path(GetParam()).filename();
  ASSERT_TRUE(fs::is_directory(content)) << content;
  const Listing listing = Parse(Portable(), image);
  ASSERT_GT(listing.result, 0);
  // The one problem these images hold: the wiped primary GPT header of gpt_backup.img.
  const bool wiped = std::string(GetParam()) == "gpt_backup.img";
  ASSERT_EQ(listing.problems.size(), wiped ? 1u : 0u);
  EXPECT_TRUE(listing.cuts.empty()) << listing.cuts.front().first << ": " << listing.cuts.front().second;
  if (wiped) {
    EXPECT_EQ(listing.problems[0].second, "the primary table is damaged: the backup table was read");
  }
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(content)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), content).string();
    const auto [first, last] = listing.objects.equal_range(path);
    const auto live = std::find_if(first, last, [](const auto& p) { return !p.second.deleted(); });
    ASSERT_NE(live, last) << path << " is not listed";
    EXPECT_EQ(live->second.size, entry.file_size()) << path;
    const Saved saved = Save(Portable(), image, live->second, Scratch());
    EXPECT_EQ(saved.result, 1) << path << ": " << saved.reason;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream original;
    original << in.rdbuf();
    EXPECT_TRUE(saved.bytes == original.str()) << path << " is saved with other bytes";
    // The hash of the bytes as written: the plug-in reads nothing back for it.
    EXPECT_TRUE(saved.hashed) << path;
    EXPECT_EQ(saved.digest, HashOf(original.str())) << path;
    ++files;
  }
  EXPECT_GE(files, 4);
  fs::remove_all(Scratch());
}

// A host that keeps no hashes turns the saves' hashing off: the bytes are the same and no
// hash is told; turned back on, the saves hash again.
TEST(PortableSave, HashesNothingWhileTheHostKeepsNoHashes) {
  const Engine& engine = Portable();
  ASSERT_NE(engine.setSaveHashing, nullptr);
  struct HashingBackOn {
    const Engine& engine;
    ~HashingBackOn() { engine.setSaveHashing(1); }
  } backOn{engine};
  const std::string image = Images() + "/fat32.img";
  const Listing listing = Parse(engine, image);
  const auto file = std::find_if(listing.objects.begin(), listing.objects.end(), [](const auto& p) {
    return p.second.type == UGFile && !p.second.deleted() && p.second.size > 0;
  });
  ASSERT_NE(file, listing.objects.end());
  std::string bytes;
  for (const bool hashing : {false, true}) {
    engine.setSaveHashing(hashing ? 1 : 0);
    const Saved saved = Save(engine, image, file->second, Scratch() + (hashing ? "/on" : "/off"));
    ASSERT_EQ(saved.result, 1) << saved.reason;
    if (!hashing) bytes = saved.bytes;
    EXPECT_TRUE(saved.bytes == bytes) << "the same bytes either way";
    EXPECT_EQ(saved.hashed, hashing);
    if (hashing) {
      EXPECT_EQ(saved.digest, HashOf(saved.bytes));
    }
  }
  fs::remove_all(Scratch());
}

// Both engines list the same objects (path, kind, size, deleted mark, dates) and save
// the same bytes, deleted files included.
TEST_P(EachImage, AgreesWithTheSleuthKitEngine) {
  const std::string image = Images() + "/" + GetParam();
  const Listing ours = Parse(Portable(), image);
  const Listing theirs = Parse(Tsk(), image);
  auto keys = [](const Listing& l) {
    std::multiset<std::string> k;
    for (const auto& [path, o] : l.objects) {
      k.insert(path + " type " + std::to_string(o.type) + " size " + std::to_string(o.size) + (o.deleted() ? " deleted" : "") +
               " created " + o.created + " modified " + o.modified);
    }
    return k;
  };
  EXPECT_EQ(keys(ours), keys(theirs));
  for (const auto& [path, o] : ours.objects) {
    if (o.type != UGFile) continue;
    const auto match = std::find_if(theirs.objects.lower_bound(path), theirs.objects.upper_bound(path),
                                    [&](const auto& p) { return p.second.deleted() == o.deleted(); });
    if (match == theirs.objects.upper_bound(path)) continue;  // named by the listing's comparison
    const Saved a = Save(Portable(), image, o, Scratch() + "/ours");
    const Saved b = Save(Tsk(), image, match->second, Scratch() + "/theirs");
    if (o.deleted() && a.result == 0 && a.reason.ends_with("its first cluster is in use by another file")) {
      // A deleted FAT file whose first cluster a later file took: libtsk saves that later
      // file's bytes under the deleted one's name and calls it whole; the content is
      // gone, and this engine says so instead.
      EXPECT_EQ(b.result, 1) << path << ": libtsk no longer saves it: the difference is gone";
      continue;
    }
    EXPECT_EQ(a.result, b.result) << path << ": " << a.reason << " / " << b.reason;
    EXPECT_TRUE(a.bytes == b.bytes) << path << " is saved with other bytes";
  }
  fs::remove_all(Scratch());
}

INSTANTIATE_TEST_SUITE_P(Images, EachImage, ::testing::ValuesIn(kImages), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// A deleted FAT file keeps its content from its first cluster on: the short name's first
// letter is lost (shown as '_'), its bytes come back whole while no file took its clusters.
TEST(PortableEngine, RecoversADeletedFatFile) {
  const std::string image = Images() + "/fat16.img";
  const Listing listing = Parse(Portable(), image);
  const auto gone = listing.objects.find("MEDIUM16/_one.bin");
  ASSERT_NE(gone, listing.objects.end());
  EXPECT_TRUE(gone->second.deleted());
  EXPECT_EQ(gone->second.size, 5000u);
  const Saved saved = Save(Portable(), image, gone->second, Scratch());
  EXPECT_EQ(saved.result, 1) << saved.reason;
  EXPECT_EQ(saved.bytes.size(), 5000u);
  fs::remove_all(Scratch());
}

// exFAT: the label names the volume, the file system's own structures are no files, and a
// deleted file (its set's in-use bits and bitmap bits cleared) comes back whole.
TEST(PortableEngine, ReadsExFatAsItsUserSeesIt) {
  const std::string image = Images() + "/exfat.img";
  const Listing listing = Parse(Portable(), image);
  ASSERT_GT(listing.result, 0);
  for (const auto& [path, o] : listing.objects) {
    EXPECT_TRUE(path.starts_with("SALVOR EX")) << path;
    EXPECT_EQ(path.find('$'), std::string::npos) << path;
  }
  const auto gone = listing.objects.find("SALVOR EX/gone.bin");
  ASSERT_NE(gone, listing.objects.end());
  EXPECT_TRUE(gone->second.deleted());
  const Saved saved = Save(Portable(), image, gone->second, Scratch());
  EXPECT_EQ(saved.result, 1) << saved.reason;
  EXPECT_EQ(saved.bytes.size(), 9000u);
  fs::remove_all(Scratch());
}

// exFAT structures that lie, each in a copy of the exFAT image patched here: what the
// rest of the volume holds is still listed, and what a lie touches is refused or read
// the way the field reads it.
struct ExFatRoot {
  std::vector<uint8_t> bytes;
  size_t fat = 0, root = 0, cluster = 0;
  uint32_t rootCluster = 0;
  // The first entry of the set named `name` in the root folder.
  size_t SetOf(const std::u16string& name) const {
    for (size_t at = root; at + 96 <= root + cluster; at += 32) {
      if ((bytes[at] | 0x80) != 0x85) continue;
      const size_t chars = bytes[at + 32 + 3];
      std::u16string got;
      for (size_t i = 0; i < chars && i < 15; ++i) got += static_cast<char16_t>(bytes[at + 66 + 2 * i] | bytes[at + 67 + 2 * i] << 8);
      if (got == name) return at;
    }
    return 0;
  }
};

ExFatRoot ReadExFat(const std::string& image) {
  ExFatRoot v;
  std::ifstream in(image, std::ios::binary);
  v.bytes.assign(std::istreambuf_iterator<char>(in), {});
  auto le32 = [&](size_t at) { return uint32_t(v.bytes[at]) | uint32_t(v.bytes[at + 1]) << 8 | uint32_t(v.bytes[at + 2]) << 16 | uint32_t(v.bytes[at + 3]) << 24; };
  const size_t sector = size_t{1} << v.bytes[108];
  v.cluster = sector << v.bytes[109];
  v.fat = le32(80) * sector;
  v.rootCluster = le32(96);
  v.root = le32(88) * sector + (v.rootCluster - 2) * v.cluster;
  return v;
}

TEST(PortableEngine, ReadsLyingExFatStructuresSafely) {
  struct Case {
    const char* what;
    std::function<void(ExFatRoot&)> patch;
    std::function<void(const Listing&, const std::string&)> check;
  };
  auto has = [](const Listing& l, const std::string& path) { return l.objects.contains("SALVOR EX/" + path); };
  const Case cases[] = {
      {"a deleted set whose checksum no longer holds is no file",
       [](ExFatRoot& v) { v.bytes[v.SetOf(u"gone.bin") + 64 + 2] ^= 0x20; },  // its name's first letter
       [&](const Listing& l, const std::string&) {
         EXPECT_FALSE(has(l, "gone.bin"));
         EXPECT_FALSE(has(l, "Gone.bin"));
         EXPECT_TRUE(has(l, "s.txt"));
       }},
      {"the writer's offset from UTC is taken off its dates",
       [](ExFatRoot& v) { v.bytes[v.SetOf(u"s.txt") + 23] = 0x80 | 8; },  // +2 hours
       [](const Listing& l, const std::string&) {
         const auto o = l.objects.find("SALVOR EX/s.txt");
         ASSERT_NE(o, l.objects.end());
         EXPECT_EQ(o->second.modified, "15.06.2021 08:20:30");
         EXPECT_EQ(o->second.created, "15.06.2021 10:20:30");
       }},
      {"a root folder whose chain loops back on itself is read once",
       [](ExFatRoot& v) {
         for (int i = 0; i < 4; ++i) v.bytes[v.fat + 4 * v.rootCluster + i] = static_cast<uint8_t>(v.rootCluster >> (8 * i));
       },
       [&](const Listing& l, const std::string&) {
         EXPECT_TRUE(has(l, "s.txt"));
         EXPECT_EQ(l.objects.count("SALVOR EX/s.txt"), 1u);
       }},
      {"a file whose first cluster lies outside the volume is listed, not saved",
       [](ExFatRoot& v) {
         for (int i = 0; i < 4; ++i) v.bytes[v.SetOf(u"chained.bin") + 32 + 20 + i] = 0xF0;
       },
       [&](const Listing& l, const std::string& image) {
         const auto o = l.objects.find("SALVOR EX/chained.bin");
         ASSERT_NE(o, l.objects.end());
         const Saved saved = Save(Portable(), image, o->second, Scratch() + "/save");
         EXPECT_EQ(saved.result, 0);
         EXPECT_NE(saved.reason.find("outside the volume"), std::string::npos) << saved.reason;
         EXPECT_FALSE(saved.kept);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExFatRoot v = ReadExFat(Images() + "/exfat.img");
    ASSERT_GT(v.bytes.size(), v.root + v.cluster);
    c.patch(v);
    fs::create_directories(Scratch());
    const std::string image = Scratch() + "/patched.img";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(v.bytes.data()), static_cast<std::streamsize>(v.bytes.size()));
    const Listing listing = Parse(Portable(), image);
    ASSERT_GT(listing.result, 0);
    c.check(listing, image);
  }
  fs::remove_all(Scratch());
}

// NTFS named streams are files of their own right after their file or folder, beside it
// in its folder: "owner:stream" (the colon escaped), the stream's size, the owner's
// deleted mark, and the stream's bytes in a save.
TEST(PortableEngine, ListsNamedStreamsBesideTheirOwners) {
  const std::string image = Images() + "/ntfs.img";
  const Listing listing = Parse(Portable(), image);
  const std::string colon = Utf16ToUtf8(u"\uF03A");
  struct Case {
    std::string owner, stream, content;
    bool deleted;
  };
  const Case cases[] = {{"SALVOR NTFS/Documents/letter one.doc", "Zone.Identifier", "zone", false},
                        {"SALVOR NTFS/Documents", "folder note", "note", false},
                        {"SALVOR NTFS/gone.txt", "kept", "kept", true}};
  for (const Case& c : cases) {
    const auto owner = listing.objects.find(c.owner);
    const auto stream = listing.objects.find(c.owner + colon + c.stream);
    ASSERT_NE(owner, listing.objects.end()) << c.owner;
    ASSERT_NE(stream, listing.objects.end()) << c.owner << " has no stream " << c.stream;
    const Object& o = stream->second;
    EXPECT_EQ(o.type, static_cast<uint32_t>(UGFile));
    EXPECT_EQ(o.element.id, owner->second.element.id + 1) << "not right after its owner";
    EXPECT_EQ(o.element.parentId, owner->second.element.parentId);
    EXPECT_EQ(o.deleted(), c.deleted);
    EXPECT_EQ(o.modified, owner->second.modified);
    std::ifstream in(Images() + "/streams/" + c.content, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(o.size, expected.str().size());
    const Saved saved = Save(Portable(), image, o, Scratch());
    EXPECT_EQ(saved.result, 1) << saved.reason;
    EXPECT_TRUE(saved.bytes == expected.str()) << c.stream << " is saved with other bytes";
  }
  fs::remove_all(Scratch());
}

// Carving the free space each file system knows (the FAT, the exFAT bitmap, $Bitmap):
// the samples lying there are found where they start, whole, as the Sleuth Kit engine
// finds them; a deleted file the walk lists is not carved again, and without carving
// nothing is.
TEST(PortableEngine, CarvesTheFreeSpaceAsTheSleuthKitEngineDoes) {
  struct Case {
    const char* image;
    std::vector<std::pair<std::string, std::string>> expected;  // carved path, sample
  };
  const Case cases[] = {
      {"fat_carve.img", {}},
      {"ntfs_carve.img",
       {{"SALVOR NTFS/Carved files/jpg/f32768.jpg", "sample.jpg"}, {"SALVOR NTFS/Carved files/png/f40960.png", "sample.png"}}},
      {"exfat_carve.img", {{"SALVOR EX/Carved files/gif/f12288.gif", "sample.gif"}}},
      // Pictures in two pieces: both engines put them together alike.
      {"fat32_two_pieces.img", {}},
  };
  auto carved = [](const Listing& l) {
    std::map<std::string, const Object*> out;
    for (const auto& [path, o] : l.objects) {
      if (path.find("/Carved files") != std::string::npos) out.emplace(path, &o);
    }
    return out;
  };
  const std::string samples = Images() + "/carve/samples/";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = Images() + "/carve/" + c.image;
    EXPECT_TRUE(carved(Parse(Portable(), image)).empty()) << "carved without being asked";
    const Listing ours = Parse(Portable(), image, false, true);
    const Listing theirs = Parse(Tsk(), image, false, true);
    const auto a = carved(ours), b = carved(theirs);
    std::vector<std::string> pathsA, pathsB;
    for (const auto& [p, o] : a) pathsA.push_back(p + " " + std::to_string(o->size) + " " + o->attributes + " " + o->modified);
    for (const auto& [p, o] : b) pathsB.push_back(p + " " + std::to_string(o->size) + " " + o->attributes + " " + o->modified);
    EXPECT_EQ(pathsA, pathsB);
    for (const auto& [path, sample] : c.expected) {
      const auto o = a.find(path);
      ASSERT_NE(o, a.end()) << path << " is not carved";
      const Saved saved = Save(Portable(), image, *o->second, Scratch());
      EXPECT_EQ(saved.result, 1) << saved.reason;
      EXPECT_TRUE(saved.bytes == read(samples + sample)) << path << " is saved with other bytes";
    }
    int files = 0;
    for (const auto& [path, o] : a) {
      if (o->type != UGFile) continue;
      ++files;
      const auto match = b.find(path);
      if (match == b.end()) continue;  // named by the comparison above
      const Saved x = Save(Portable(), image, *o, Scratch() + "/ours");
      const Saved y = Save(Tsk(), image, *match->second, Scratch() + "/theirs");
      EXPECT_EQ(x.result, y.result) << path;
      EXPECT_EQ(x.reason, y.reason) << path;
      EXPECT_TRUE(x.bytes == y.bytes) << path << " is saved with other bytes";
    }
    EXPECT_GE(files, std::max<int>(1, static_cast<int>(c.expected.size()))) << "nothing carved";
  }
  fs::remove_all(Scratch());
}

// A chain of logical partitions that loops is followed once and said so; the partitions
// before the loop are still read.
TEST(PortableEngine, StopsALoopingChainOfLogicalPartitions) {
  const Listing listing = Parse(Portable(), Images() + "/ebr_loop.img");
  EXPECT_GT(listing.result, 0);
  EXPECT_TRUE(listing.objects.contains("MEDIUM16"));
  EXPECT_TRUE(listing.objects.contains("LARGE32"));
  const bool told = std::any_of(listing.problems.begin(), listing.problems.end(),
                                [](const auto& p) { return p.second.find("loops") != std::string::npos; });
  EXPECT_TRUE(told);
}

// A file the end of a cut image cuts short is kept in part, said so; one wholly past it
// is not kept; a cancelled save leaves nothing behind.
TEST(PortableEngine, SavesWhatACutImageHoldsAndStopsWhenCancelled) {
  const std::string image = Images() + "/fat32_cut.img";
  const Listing listing = Parse(Portable(), image);
  ASSERT_GT(listing.result, 0);
  int partial = 0;
  for (const auto& [path, o] : listing.objects) {
    if (o.type != UGFile || o.size == 0 || o.deleted()) continue;
    const Saved s = Save(Portable(), image, o, Scratch());
    if (s.result == kSavePartial) {
      ++partial;
      EXPECT_NE(s.reason.find("content stops at byte"), std::string::npos) << s.reason;
      EXPECT_GT(s.bytes.size(), 0u);
      EXPECT_LT(s.bytes.size(), o.size);
      EXPECT_TRUE(s.hashed);
      EXPECT_EQ(s.digest, HashOf(s.bytes)) << "a partial file's hash is that of the part kept";
    } else if (s.result == 0) {
      EXPECT_FALSE(s.kept) << path;
      EXPECT_FALSE(s.hashed) << path;
    }
    const Saved cancelled = Save(Portable(), image, o, Scratch(), 1);
    EXPECT_EQ(cancelled.result, 0) << path;
    EXPECT_EQ(cancelled.reason, "cancelled");
    EXPECT_FALSE(cancelled.kept) << path;
    EXPECT_FALSE(cancelled.hashed) << path;
  }
  // The image is cut inside the data of the files written last.
  EXPECT_GT(partial, 0);
  fs::remove_all(Scratch());
}

// A volume the image's end cuts is told to the cut sink in the Sleuth Kit engine's words:
// a file system over the whole image by its own size, a partition by its table's.
TEST(PortableEngine, TellsAVolumeTheImageEndCutsAsTheSleuthKitEngineDoes) {
  const uint64_t fat32Bytes = fs::file_size(Images() + "/fat32.img");
  const struct {
    const char* image;
    std::string volume;
    uint64_t missing, of;
  } cases[] = {
      {"fat32_cut.img", "LARGE32", fat32Bytes - fs::file_size(Images() + "/fat32_cut.img"), fat32Bytes},
      // The table's logical FAT32 partition (64 MiB) ends 36 MiB past the cut.
      {"mbr_cut.img", "LARGE32", (55296 + 131072) * uint64_t{512} - fs::file_size(Images() + "/mbr_cut.img"),
       131072 * 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const Listing ours = Parse(Portable(), Images() + "/" + c.image);
    const Listing theirs = Parse(Tsk(), Images() + "/" + c.image);
    ASSERT_GT(ours.result, 0);
    ASSERT_EQ(ours.cuts.size(), 1u);
    EXPECT_EQ(ours.cuts[0].first, c.volume);
    const std::string counts = "(" + std::to_string(c.missing) + " of " + std::to_string(c.of) + " bytes missing)";
    EXPECT_TRUE(ours.cuts[0].second.starts_with("the image ends ") && ours.cuts[0].second.ends_with(counts))
        << ours.cuts[0].second << " / expected " << counts;
    EXPECT_EQ(ours.cuts, theirs.cuts);
    // What lies before the cut is still listed.
    EXPECT_TRUE(ours.objects.contains(c.volume));
  }
}

// The engine says what it reads, and tells a disk image from any other file as the
// Sleuth Kit engine does.
TEST(PortableEngine, SaysWhatItReadsAndWhetherASourceIsOne) {
  char16_t text[256];
  const int32_t length = Portable().readableFormats(text, 256);
  const std::string formats = Utf16ToUtf8(text);
  EXPECT_EQ(static_cast<size_t>(length), Utf8ToUtf16(formats).size());
  EXPECT_EQ(formats, "images: raw, split raw, VHD\npartition tables: MBR, GPT\nfile systems: FAT12/16/32, exFAT, NTFS");
  // A short buffer gets the start, zero-terminated; the length stays the full one.
  char16_t shortText[8];
  EXPECT_EQ(Portable().readableFormats(shortText, 8), length);
  EXPECT_EQ(Utf16ToUtf8(shortText), "images:");

  const std::string scratch = Scratch();
  fs::create_directories(scratch);
  std::ofstream(scratch + "/notes.txt") << "not a disk image, only words\n";
  std::ofstream(scratch + "/zeros.bin", std::ios::binary) << std::string(1 << 20, '\0');
  const struct {
    std::string source;
    int32_t expected;
  } cases[] = {
      {Images() + "/fat12.img", 1},        {Images() + "/ntfs.img", 1},          {Images() + "/exfat.img", 1},
      {Images() + "/mbr_extended.img", 1}, {Images() + "/gpt_backup.img", 1},    {Images() + "/dynamic.vhd", 1},
      {Images() + "/split/disk.img.001", 1}, {scratch + "/notes.txt", 0},        {scratch + "/zeros.bin", 0},
      {scratch + "/no such file", -1},
  };
  for (const auto& c : cases) {
    if (!fs::exists(c.source) && c.expected >= 0) continue;  // the VHDs need qemu-img
    const std::u16string source = Utf8ToUtf16(c.source);
    EXPECT_EQ(Portable().recognises(source.c_str()), c.expected) << c.source;
    // libtsk takes any file for a raw image: on the ones that are none both engines agree.
    if (c.expected == 0) {
      EXPECT_EQ(Tsk().recognises(source.c_str()), 0) << c.source;
    }
  }
  fs::remove_all(scratch);
}

// The Sleuth Kit engine's damaged images (made with mkfs and zeroed with dd), read through
// the portable engine: each file system through its own copy, every file as it was and
// live, and the repair told to the repair sink in the same words as that engine tells it.
std::string Damaged(const std::string& name) { return std::string(SALVOR_DAMAGED_IMAGES) + "/" + name; }

std::string Told(const Listing& l) {
  std::string text;
  for (const auto& [where, reason] : l.problems) text += where + ": " + reason + "\n";
  for (const auto& [where, reason] : l.repairs) text += "repaired " + where + ": " + reason + "\n";
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PortableEngineRepairs, DamagedStartsAndTablesAreReadThroughTheirCopiesAndTold) {
  const struct {
    const char* image;
    std::string volume, told;
    int files;  // regular files the file system was given
  } cases[] = {
      {"zeroed_fat32_boot.img", "ZEROED FAT", "boot sector unreadable; read through the backup boot sector (sector 6)", 2},
      {"zeroed_fat32_fat.img", "ZEROED FAT",
       "first FAT disagrees with the folder tree (0 of 3 chains fit); read through the second FAT (3 of 3)", 2},
      {"zeroed_exfat_boot.img", "SALVOR EX", "boot region unreadable; read through the backup boot region (sector 12)", 0},
      {"zeroed_ntfs_boot.img", "ZEROED NTFS", "boot sector unreadable; read through the backup boot sector (the last sector)", 2},
      {"zeroed_ntfs_mft.img", "ZEROED NTFS", "MFT records 0-3 fail their fixups; read through $MFTMirr", 2},
  };
  const fs::path originals = Damaged("content");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = Damaged(c.image);
    const Listing ours = Parse(Portable(), image, false, false, true);
    ASSERT_GT(ours.result, 0) << Told(ours);
    // A repair loses nothing: told as one, never as a problem.
    EXPECT_TRUE(ours.problems.empty()) << Told(ours);
    ASSERT_EQ(ours.repairs.size(), 1u) << Told(ours);
    EXPECT_EQ(ours.repairs[0].first, c.volume);
    EXPECT_EQ(ours.repairs[0].second, c.told);
    EXPECT_EQ(ours.repairs, Parse(Tsk(), image, false, false, true).repairs) << "the Sleuth Kit engine's account";
    int files = 0;
    for (const auto& [path, o] : ours.objects) {
      if (o.type != UGFile) continue;
      SCOPED_TRACE(path);
      ++files;
      EXPECT_FALSE(o.deleted()) << "a live file stays live";
      const Saved saved = Save(Portable(), image, o, Scratch());
      EXPECT_EQ(saved.result, 1) << saved.reason;
      EXPECT_TRUE(saved.bytes == ReadFile(originals / Utf16ToUtf8(o.name))) << "saved with other bytes";
    }
    EXPECT_EQ(files, c.files);
  }
  fs::remove_all(Scratch());
}

// A host without the repair sink hears of a repair through the problem sink; a backup GPT
// read for a damaged primary is a repair too.
TEST(PortableEngineRepairs, ARepairReachesTheProblemSinkWithoutARepairSink) {
  const struct {
    std::string image, where, told;
  } cases[] = {
      {Damaged("zeroed_fat32_boot.img"), "ZEROED FAT", "boot sector unreadable; read through the backup boot sector (sector 6)"},
      {Images() + "/gpt_backup.img", "GPT", "the primary table is damaged: the backup table was read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const Listing withSink = Parse(Portable(), c.image, false, false, true);
    EXPECT_TRUE(withSink.problems.empty()) << Told(withSink);
    EXPECT_EQ(withSink.repairs, (std::vector<std::pair<std::string, std::string>>{{c.where, c.told}}));
    const Listing without = Parse(Portable(), c.image);
    EXPECT_TRUE(without.repairs.empty());
    EXPECT_EQ(without.problems, (std::vector<std::pair<std::string, std::string>>{{c.where, c.told}}));
  }
}

// A copy that contradicts itself repairs nothing: the place's problem names it, and the
// file system that opens all the same is read through its first FAT.
TEST(PortableEngineRepairs, ALyingCopyIsRefusedWithTheReason) {
  const struct {
    const char* image;
    std::string where, reason;
    bool opens;
  } cases[] = {
      // The label is the root folder's entry, which this engine still reads through the
      // zeroed first FAT; libtsk finds none there and names the volume by its place.
      {"lying_fat32_fat.img", "ZEROED FAT",
       "the two FATs disagree; the second is refused: 0 of 3 chains fit the folders' entries (the first: 0 of 3), 3 of "
       "its chains loop",
       true},
      {"lying_ntfs_boot.img", "Partition 1",
       "no file system the engine reads: no FAT, exFAT or NTFS boot sector; the backup boot sector is refused: it gives "
       "32766 sectors, not the 32767 before it",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const Listing ours = Parse(Portable(), Damaged(c.image), false, false, true);
    EXPECT_TRUE(ours.repairs.empty()) << Told(ours);
    ASSERT_EQ(ours.problems.size(), 1u) << Told(ours);
    EXPECT_EQ(ours.problems[0].first, c.where);
    EXPECT_EQ(ours.problems[0].second, c.reason);
    EXPECT_EQ(ours.objects.contains(c.where), c.opens);
    // The Sleuth Kit engine refuses the same copy for the same reason.
    const Listing theirs = Parse(Tsk(), Damaged(c.image), false, false, true);
    ASSERT_EQ(theirs.problems.size(), 1u) << Told(theirs);
    const std::string refusal = c.reason.substr(c.reason.find(c.opens ? "the second" : "the backup"));
    EXPECT_TRUE(theirs.problems[0].second.ends_with(refusal)) << theirs.problems[0].second;
  }
}

}  // namespace
