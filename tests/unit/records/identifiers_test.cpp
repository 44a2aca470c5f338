/*
 * Checks the identifier records in three layers: sBaseID, sObjID with a parent, and sObjectInfo
 * with a description on top. Comparison and text are tried by direct calls, and comparison and
 * marshalling also through the slots of the virtual tables, as a host holding only an address
 * would make them. The plain struct obtained depends on the table or overload used, from the bare
 * identifier up to the full description. Equals ignores type, so the tests look at type separately
 * where it matters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "abi/record_calls.h"
#include "abi/record_objects.h"
#include "records/s_obj_id.h"
#include "records/s_object_info.h"
#include "record_test_support.h"

namespace salvor {
namespace {

using test::U8;

constexpr uint64_t kAllBits = ~uint64_t{0};

// The order is root_id, then id, then sub_id. The braces list id first, so {9, 1, 0} has root 1
// and sorts before {1, 2, 0} with root 2, despite its larger id. The values with all bits set
// would come first if they were compared as signed numbers; unsigned, they come last.
TEST(Identifiers, EqualsAndLessIgnoreTypeAndCompareUnsigned) {
  struct Case {
    const char* what;
    sBaseID a, b;
    bool equal, aLess, bLess;
  };
  const Case cases[] = {
      {"type only differs", {5, 2, 1, 7}, {5, 2, 1, 9}, true, false, false},
      {"root decides before id", {9, 1, 0}, {1, 2, 0}, false, true, false},
      {"id decides before sub_id", {1, 3, 9}, {2, 3, 0}, false, true, false},
      {"sub_id last", {1, 3, 1}, {1, 3, 2}, false, true, false},
      {"all bits set sort after every root", {1, kAllBits, 0}, {1, 0x7FFFFFFFFFFFFFFF, 0}, false, false, true},
      {"id compares unsigned", {kAllBits, 1, 0}, {1, 1, 0}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.Equals(c.b), c.equal);
    EXPECT_EQ(c.a.Less(c.b), c.aLess);
    EXPECT_EQ(c.b.Less(c.a), c.bLess);
    // Nothing is less than itself, which sorted containers and sort algorithms depend on.
    EXPECT_FALSE(c.a.Less(c.a));
  }
}

TEST(Identifiers, ParentsTellApartWhatOwnIdentifiersDoNot) {
  const sObjID a(sBaseID(4, 1, 0), sBaseID(2, 1, 0));
  const sObjID b(sBaseID(4, 1, 0), sBaseID(3, 1, 0));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.EqualsWithParent(b));
  // The own identifiers are equal, so parent id 2 against 3 decides.
  EXPECT_TRUE(a.LessWithParent(b));
  EXPECT_FALSE(b.LessWithParent(a));

  // Equal parents: the own identifiers decide, even against the parents' order.
  const sObjID c(sBaseID(1, 1, 0), sBaseID(9, 1, 0));
  const sObjID d(sBaseID(2, 1, 0), sBaseID(9, 1, 0));
  EXPECT_TRUE(c.LessWithParent(d));
  EXPECT_FALSE(d.LessWithParent(c));
  EXPECT_FALSE(c.LessWithParent(c));
  // A smaller parent sorts first whatever the own identifiers.
  const sObjID e(sBaseID(100, 100, 0), sBaseID(1, 1, 0));
  // Parent id 1 beats 9, although the own id is 100 against 1.
  EXPECT_TRUE(e.LessWithParent(c));
}

TEST(Identifiers, TopLayerMarker) {
  // The marker constructor sets id 1 and a root_id with all bits set, which sorts after other
  // roots. The parent stays zero, and a default sObjID is zero in id and root_id, so the two can
  // be told apart.
  const sObjID top(kTopLayerMarker);
  EXPECT_EQ(top.id, 1u);
  EXPECT_EQ(top.root_id, kAllBits);
  EXPECT_EQ(top.sub_id, 0u);
  EXPECT_EQ(top.type, 0u);
  EXPECT_TRUE(top.parent.Equals(sBaseID()));
  EXPECT_EQ(top.parent.type, 0u);
  const sObjID plain;
  EXPECT_EQ(plain.id, 0u);
  EXPECT_EQ(plain.root_id, 0u);
}

TEST(Identifiers, TraceTextsThroughTheTable) {
  // The constructor takes id before root_id, but the text prints root_id first, and in
  // hexadecimal: 0x1F under root 0xA becomes root_id=a id=1f.
  sObjectInfo info(sObjID(sBaseID(0x1F, 0xA, 0, 3), sBaseID(0x2, 0xA, 0x10, 1)));
  info.alias = WString(u"Folder");
  const char* kOwn = "root_id=a id=1f sub_id=0 type=3 ";
  const char* kParent = "root_id=a id=2 sub_id=10 type=1 ";
  // Slot 5 is replaced at each level: a call through the base reaches the description's text.
  const sBaseID& asBase = info;
  EXPECT_EQ(U8(asBase.ToString()), std::string("id:") + kOwn + "\nparent:" + kParent +
                                       "\n type_view=0 data_state=2 alias=Folder");
  // A qualified call bypasses the virtual table and gives the text of that level alone, showing
  // how each level builds on the one below.
  EXPECT_EQ(U8(info.sObjID::ToString()), std::string("id:") + kOwn + "\nparent:" + kParent);
  EXPECT_EQ(U8(info.sBaseID::ToString()), kOwn);
}

TEST(Identifiers, ComparisonsSitInTheirSlots) {
  const sObjID a(sBaseID(4, 1, 0), sBaseID(2, 1, 0));
  const sObjID b(sBaseID(4, 1, 0), sBaseID(3, 1, 0));
  const sObjID c(sBaseID(5, 1, 0), sBaseID(2, 1, 0));
  using abi::CallCompare;
  // The plain comparison slots are given the address of the sBaseID part, the slots with parents
  // the whole sObjID.
  const sBaseID& bBase = b;
  const sBaseID& cBase = c;
  // a and b share the own identifier 4 and differ only in the parent, so this slot says equal
  // while the one with parents says not.
  EXPECT_TRUE(CallCompare(&a, abi::kSlotEquals, &bBase));
  EXPECT_FALSE(CallCompare(&a, abi::kSlotEquals, &cBase));
  EXPECT_TRUE(CallCompare(&a, abi::kSlotLess, &cBase));
  EXPECT_FALSE(CallCompare(&c, abi::kSlotLess, &bBase));
  EXPECT_FALSE(CallCompare(&a, abi::kSlotEqualsWithParent, &b));
  EXPECT_TRUE(CallCompare(&a, abi::kSlotLessWithParent, &b));
  EXPECT_FALSE(CallCompare(&b, abi::kSlotLessWithParent, &a));
}

TEST(Identifiers, MarshalledAsEachOfTheirPlainForms) {
  // Distinct numbers in each part make a swapped or shifted member visible.
  sObjectInfo info(sObjID(sBaseID(0x1122334455667788, 7, 9, 3), sBaseID(1, 7, 0, 2)));
  info.type_view = 0x10;
  info.alias = WString(u"x");

  // Slot 0 of the record is its first plain form, mBaseID.
  mBaseID* base = nullptr;
  ASSERT_TRUE(abi::CallMarshal(&info, &base));
  EXPECT_EQ(base->id, 0x1122334455667788u);
  EXPECT_EQ(base->root_id, 7u);
  EXPECT_EQ(base->sub_id, 9u);
  EXPECT_EQ(base->type, 3u);
  EXPECT_EQ(base->pad, 0u);
  EXPECT_TRUE(abi::CallFreeMarshaled(&info, base));

  mObjID* obj = nullptr;
  // The type of obj selects the overload with the parent, which the bare form above leaves out.
  ASSERT_TRUE(info.Marshal(&obj));
  EXPECT_EQ(obj->own.id, 0x1122334455667788u);
  EXPECT_EQ(obj->parent.id, 1u);
  EXPECT_EQ(obj->parent.type, 2u);
  sObjID back;
  back.Unmarshal(obj);
  EXPECT_TRUE(back.EqualsWithParent(info));
  // Equals does not look at type, so the types are compared on their own.
  EXPECT_EQ(back.type, 3u);
  EXPECT_EQ(back.parent.type, 2u);
  info.FreeMarshaled(obj);

  mObjectInfo* plain = nullptr;
  ASSERT_TRUE(info.Marshal(&plain));
  EXPECT_EQ(plain->own.sub_id, 9u);
  EXPECT_EQ(plain->parent.root_id, 7u);
  EXPECT_EQ(plain->type_view, 0x10u);
  // Not set above; 2 is the default of data_state.
  EXPECT_EQ(plain->data_state, 2u);
  EXPECT_EQ(test::Utf8OfBstr(plain->alias), "x");
  sObjectInfo copy;
  copy.Unmarshal(plain);
  EXPECT_EQ(U8(copy.ToString()), U8(info.ToString()));
  info.FreeMarshaled(plain);

  // The casts choose the overload: a bare nullptr would fit all three pointer types and not
  // compile.
  EXPECT_TRUE(info.FreeMarshaled(static_cast<mObjectInfo*>(nullptr)));
  EXPECT_TRUE(info.FreeMarshaled(static_cast<mObjID*>(nullptr)));
  EXPECT_TRUE(info.FreeMarshaled(static_cast<mBaseID*>(nullptr)));
}

TEST(Identifiers, DefaultDescriptionMarshalsWithEmptyNotNullAlias) {
  sObjectInfo info;
  mObjectInfo* plain = nullptr;
  ASSERT_TRUE(info.Marshal(&plain));
  EXPECT_EQ(plain->data_state, 2u);
  EXPECT_EQ(plain->type_view, 0u);
  // A host can measure the alias without testing for null first, even when none was set.
  ASSERT_NE(plain->alias, nullptr);
  EXPECT_EQ(SysStringLen(plain->alias), 0u);
  info.FreeMarshaled(plain);
}

TEST(Identifiers, CopiesAreWordByWordAndIndependent) {
  sObjID a(sBaseID(1, 2, 3, 4), sBaseID(5, 6, 7, 8));
  sObjID b = a;
  // Changing the parent of a must not reach b, so the parent has to be held by value and not
  // shared.
  a.parent.id = 99;
  EXPECT_EQ(b.parent.id, 5u);
  EXPECT_EQ(b.type, 4u);
  EXPECT_EQ(b.parent.type, 8u);
}

}  // namespace
}  // namespace salvor

namespace salvor {
namespace {

TEST(Identifiers, SecondTableWhereTheHostLooksForIt) {
  sObjID id(sBaseID(7, 1, 0), sBaseID(3, 1, 0));
  const auto* start = reinterpret_cast<const char*>(&id);
  // static_cast moves the address to the second base inside the object, whereas the line above
  // keeps the object's start. Their distance is what the host adds, so a change of base order or
  // member layout would break it.
  const auto* second = reinterpret_cast<const char*>(static_cast<IMarshalable<mObjID>*>(&id));
  EXPECT_EQ(static_cast<size_t>(second - start), abi::kObjIDSecondTableOffset);
  // A host holding only the address reaches the parent through that table.
  void* table = const_cast<char*>(second);
  mObjID* plain = nullptr;
  // Called at the object's start, the same helper gives an mBaseID; at this address it gives an
  // mObjID, with the parent included.
  ASSERT_TRUE(abi::CallMarshal<mObjID>(table, &plain));
  EXPECT_EQ(plain->own.id, 7u);
  EXPECT_EQ(plain->parent.id, 3u);
  // Freed through the same address, so that the call meets the table that made the struct.
  EXPECT_TRUE(abi::CallFreeMarshaled<mObjID>(table, plain));
}

}  // namespace
}  // namespace salvor
