// Record objects in the layout of the hosts' header: byte buffers and growable arrays as
// a host reads them in place and builds them for the plug-in to copy, and each further
// table of operations where the header puts it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/byte_buffer.h"
#include "records/record_array.h"
#include "records/s_control.h"
#include "records/s_field.h"
#include "records/s_init.h"
#include "records/s_object_info.h"
#include "records/s_recover.h"
#include "records/s_table_ex.h"
#include "salvor/records.h"

namespace salvor {
namespace {

// The header's view of a plug-in object: what a host reads at its address.
template <typename View, typename Object>
View ViewOf(const Object& object) {
  // Equal sizes are the precondition for the copy below: a member added to the class but not to
  // the header's struct stops the build here, before any test could read past the object.
  static_assert(sizeof(View) == sizeof(Object));
  View view;
  // The bytes are taken as they lie, without running a copy constructor, so the view holds the
  // object's own pointers and owns nothing. It is a snapshot: once the object grows or is
  // destroyed the view is stale and has to be taken again.
  std::memcpy(static_cast<void*>(&view), static_cast<const void*>(&object), sizeof view);
  return view;
}

// A record a host built, as the plug-in's factory receives it from PostQuery.
template <typename Record, typename View>
const Record* PostedAs(const View& posted) {
  // No record is constructed and no destructor runs, so the result borrows the posted struct and
  // must not outlive it.
  return static_cast<const Record*>(static_cast<const void*>(&posted));
}

TEST(ByteBuffer, HoldsExactlyItsBytesAndCopiesThem) {
  const ByteBuffer empty;
  const auto emptyView = ViewOf<salvor_bytes>(empty);
  EXPECT_EQ(emptyView.bytes, nullptr);
  EXPECT_EQ(emptyView.length, 0);

  ByteBuffer bytes{1, 2, 3};
  const auto view = ViewOf<salvor_bytes>(bytes);
  ASSERT_EQ(view.length, 3);
  EXPECT_EQ(view.bytes[2], 3);

  ByteBuffer copy = bytes;
  // Different addresses show that the copy has a block of its own, which is why the write of 9
  // below leaves it at 1, 2, 3.
  EXPECT_NE(copy.data(), bytes.data());
  bytes[0] = 9;
  EXPECT_EQ(copy, (std::vector<uint8_t>{1, 2, 3}));
  // The address is noted before the move because the move must hand over this same block, not
  // allocate another.
  const uint8_t* kept = copy.data();
  ByteBuffer moved = std::move(copy);
  EXPECT_EQ(moved.data(), kept);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  // Assigning to a buffer that already holds bytes replaces them: the 1, 2, 3 taken over by the
  // move gives way to 9, 2, 3.
  moved = bytes;
  EXPECT_EQ(moved, (std::vector<uint8_t>{9, 2, 3}));
}

TEST(ByteBuffer, AHostsBufferIsReadByItsLengthOnly) {
  uint8_t host[] = {0xAA, 0xBB, 0xCC, 0xDD};
  struct Case {
    const char* what;
    uint8_t* bytes;
    int32_t length;
    std::vector<uint8_t> copied;
  };
  // The host block has four bytes. Length 2 must yield AA BB, while length -1 and the null pointer
  // with length 4 must both yield an empty buffer without the bytes being read.
  const Case cases[] = {
      {"the length, not the whole block", host, 2, {0xAA, 0xBB}},
      {"a negative length is empty", host, -1, {}},
      {"a null pointer is empty", nullptr, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WString path(u"disk.dmp");
    salvor_sInit posted{};
    posted.data = {c.bytes, c.length};
    // The struct only borrows the string handle, so the path is declared before it and lives until
    // the end of the iteration.
    posted.fname = path.raw();
    sInit copy;
    // The posted struct was zeroed and its table pointer never set, so the assignment has to work
    // from the data members alone and may not call through the source's table.
    copy = *PostedAs<sInit>(posted);
    EXPECT_EQ(copy.data, c.copied);
    EXPECT_EQ(copy.fname, u"disk.dmp");
    if (!c.copied.empty()) {
      EXPECT_NE(copy.data.data(), host);
    }
  }
}

TEST(RecordArray, GrowsWithCountAndCapacityWhereTheHeaderSaysAndKeepsEveryElement) {
  RecordArray<WString> texts;
  auto view = ViewOf<salvor_string_array>(texts);
  EXPECT_EQ(view.items, nullptr);
  EXPECT_EQ(view.count, 0);
  EXPECT_EQ(view.capacity, 0);
  // Starting from capacity 0, these appends must grow the array at least once, moving string
  // handles to new storage. The view above is out of date afterwards and is taken again.
  for (int i = 0; i < 100; ++i) texts.push_back(WString::FromUtf8(std::to_string(i)));
  view = ViewOf<salvor_string_array>(texts);
  ASSERT_EQ(view.count, 100);
  EXPECT_GE(view.capacity, 100);
  EXPECT_EQ(reinterpret_cast<void*>(view.items), static_cast<void*>(texts.data()));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(texts[i].ToUtf8(), std::to_string(i));
  // The elements are string handles, as the header's arrays of texts hold them.
  EXPECT_EQ(view.items[42], texts[42].raw());

  RecordArray<WString> copy = texts;
  EXPECT_NE(copy.data(), texts.data());
  texts[0] = WString(u"changed");
  EXPECT_EQ(copy[0].ToUtf8(), "0");
  // The range is half open: elements 1 to 98 go, 98 in all, which leaves "changed" at index 0 and
  // "99" at index 1.
  texts.erase(texts.begin() + 1, texts.begin() + 99);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].ToUtf8(), "99");
  texts.resize(4);
  EXPECT_TRUE(texts[3].empty());
  texts.clear();
  EXPECT_EQ(ViewOf<salvor_string_array>(texts).count, 0);
}

TEST(RecordArray, NewRecordsHaveTheirDefaultsAndNestedArraysCopyDeeply) {
  RecordArray<sControl> controls;
  controls.resize(2);
  // Growing must run the constructor of each new element. Storage that was merely zeroed would
  // show 0 here, not -1.
  EXPECT_EQ(controls[1].table.selection, -1);
  RecordArray<sObjectInfo> infos;
  infos.resize(1);
  EXPECT_EQ(infos[0].data_state, 2u);

  sTableEx table;
  // The second row is empty on purpose, so the copy is checked for an empty inner array as well as
  // a filled one.
  table.rows = {{sSimpleField(WString(u"a")), sSimpleField(7)}, {}};
  sTableEx copy = table;
  // Writing to the source after the copy tells deep from shallow: a shared inner array would show
  // 8 in both tables.
  table.rows[0][1].value = 8;
  ASSERT_EQ(copy.rows.size(), 2u);
  ASSERT_EQ(copy.rows[0].size(), 2u);
  EXPECT_EQ(copy.rows[0][1].value, 7);
  EXPECT_NE(copy.rows[0].data(), table.rows[0].data());
  EXPECT_TRUE(copy.rows[1].empty());
}

TEST(RecordArray, AHostsArrayIsReadByItsCount) {
  salvor_sObjID objects[3]{};
  for (int i = 0; i < 3; ++i) {
    // Identifiers 10, 11 and 12 follow the index, so the copied element i can be checked as 10 + i
    // for both order and content.
    objects[i].own.id = 10 + i;
    objects[i].parent.id = 1;
  }
  struct Case {
    const char* what;
    salvor_sObjID* items;
    int32_t count;
    int32_t capacity;
    size_t copied;
  };
  const Case cases[] = {
      {"count equal to capacity", objects, 3, 3, 3},
      {"the count, not the room", objects, 2, 3, 2},
      {"a negative count is empty", objects, -2, 3, 0},
      {"a null pointer is empty", nullptr, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WString folder;
    salvor_sRecover posted{};
    posted.fname = folder.raw();
    posted.objects.items = c.items;
    posted.objects.count = c.count;
    posted.objects.capacity = c.capacity;
    sRecover copy;
    copy = *PostedAs<sRecover>(posted);
    ASSERT_EQ(copy.objects.size(), c.copied);
    for (size_t i = 0; i < c.copied; ++i) {
      EXPECT_EQ(copy.objects[i].id, 10 + i);
      EXPECT_EQ(copy.objects[i].parent.id, 1u);
    }
    // The copy has tables of its own: it marshals although the host's had none.
    mRecover* plain = nullptr;
    // This also holds for the two cases that copy nothing: an empty list marshals successfully,
    // with an objectsCount of 0.
    ASSERT_TRUE(copy.Marshal(&plain));
    EXPECT_EQ(plain->objectsCount, static_cast<int32_t>(c.copied));
    // Each pass releases its plain structure through the record that made it; the null record
    // pointer is never reused between passes.
    copy.FreeMarshaled(plain);
  }
}

template <typename M, typename Record>
std::ptrdiff_t TableOffset(const Record& record) {
  // Converting to the base moves the pointer to where that base lies inside the record, so
  // subtracting the record's start gives the offset of its table. M selects the base, which must
  // occur just once in Record or the cast does not compile.
  return reinterpret_cast<const char*>(static_cast<const IMarshalable<M>*>(&record)) -
         reinterpret_cast<const char*>(&record);
}

TEST(RecordObjects, EachFurtherTableSitsWhereTheHeaderPutsIt) {
  const sObjectInfo info;
  const sField field;
  const sTableEx table;
  // The first column is measured on a live object and the second is the header's figure. The base
  // reached first sits at 0; the later ones must match offsetof for their table member.
  const std::ptrdiff_t cases[][2] = {
      {TableOffset<mBaseID>(info), 0},
      {TableOffset<mObjID>(info), offsetof(salvor_sObjID, objIDOps)},
      {TableOffset<mObjectInfo>(info), offsetof(salvor_sObjectInfo, objectInfoOps)},
      {TableOffset<mSimpleField>(field), 0},
      {TableOffset<mField>(field), offsetof(salvor_sField, fieldOps)},
      {TableOffset<mFieldTable>(table), 0},
      {TableOffset<mTableEx>(table), offsetof(salvor_sTableEx, tableExOps)},
  };
  for (const auto& c : cases) EXPECT_EQ(c[0], c[1]);

  // Through the header's table a host marshals the plug-in's record.
  sInit init;
  init.fname = WString(u"disk.dmp");
  init.data = {5};
  // This works only because the table pointer lies at the very start of the record, where the
  // header's struct has its ops member.
  auto* object = reinterpret_cast<salvor_sInit*>(&init);
  void* plain = nullptr;
  // The object is passed explicitly as the first argument, standing in for the hidden this pointer
  // of a member call.
  ASSERT_TRUE(object->ops->marshal(object, &plain));
  const auto* m = static_cast<const salvor_mInit*>(plain);
  EXPECT_EQ(m->length, 1);
  EXPECT_EQ(m->data[0], 5);
  // The explicit length of 8 matches "disk.dmp", so the comparison does not depend on a
  // terminator.
  EXPECT_EQ(std::u16string(m->fname, 8), u"disk.dmp");
  // Freeing comes last because m points into the same structure and is dangling from here on.
  EXPECT_TRUE(object->ops->free_marshaled(object, plain));
}

}  // namespace
}  // namespace salvor
