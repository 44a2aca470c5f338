// Query type numbers: the number a host or the plug-in posts, and the number a query
// carries in its `type` field. One name for each type of the catalogue, shared by the
// plug-in, the hosts and the tests; the numbers are the contract with every host.
#pragma once
#include <cstdint>

namespace salvor::query_type {

// Control: handled by the dispatcher itself.
inline constexpr int32_t kInit = 1;
inline constexpr int32_t kReinit = 2;
inline constexpr int32_t kCancel = 3;
inline constexpr int32_t kCancelInternal = 4;
inline constexpr int32_t kFilter = 5;
inline constexpr int32_t kIcons = 32;
inline constexpr int32_t kTreeRoot = 33;
inline constexpr int32_t kSetTimeout = 43;

// Requests the plug-in answers.
inline constexpr int32_t kRootLayer = 16;
inline constexpr int32_t kSubLayer = 17;
inline constexpr int32_t kSubCnt = 18;
inline constexpr int32_t kRecover = 19;
inline constexpr int32_t kItems = 20;
inline constexpr int32_t kItemsCnt = 21;
inline constexpr int32_t kDataNode = 22;
inline constexpr int32_t kDataItem = 23;
inline constexpr int32_t kItem = 25;          // tagged with the parent's id
inline constexpr int32_t kItemUntagged = 26;  // the same answer, `color` 0

// Generic requests: the host gets them back unchanged.
inline constexpr int32_t kDataItemGeneric = 27;
inline constexpr int32_t kItemsFirstPage = 38;
inline constexpr int32_t kItemsNextPage = 39;
inline constexpr int32_t kItemsPrevPage = 40;
inline constexpr int32_t kHierarchy = 41;
inline constexpr int32_t kBackgroundIndexing = 44;
inline constexpr int32_t kItemsLastPage = 45;
inline constexpr int32_t kRequestParams = 48;
inline constexpr int32_t kBubleClick = 70;

// Messages to the host.
inline constexpr int32_t kNode = 24;
inline constexpr int32_t kUserForm = 37;
inline constexpr int32_t kUserFormDeffered = 42;
inline constexpr int32_t kNodes = 47;
inline constexpr int32_t kProgress = 64;
inline constexpr int32_t kCorruption = 65;
inline constexpr int32_t kNotify = 66;
inline constexpr int32_t kNodesReaded = 67;
inline constexpr int32_t kItemsReaded = 68;
inline constexpr int32_t kItemsPageReaded = 71;
inline constexpr int32_t kShortStatus = 73;
inline constexpr int32_t kSilentNdr = 74;
inline constexpr int32_t kProgressEx = 80;
// Posted under these numbers, delivered as a notice (66), a form (37) or a short status (73).
inline constexpr int32_t kParseCompleate = 72;
inline constexpr int32_t kNodataToRecover = 75;
inline constexpr int32_t kNdrWithForm = 76;
inline constexpr int32_t kNdrForm = 77;
inline constexpr int32_t kSilentNoDataToRecover = 78;

// The plug-in's own controls and requests; several are the answers to its forms.
inline constexpr int32_t kOpenDiscForm = 79;
inline constexpr int32_t kParseHierarchy = 128;
inline constexpr int32_t kAddHierarchy = 129;
inline constexpr int32_t kReopenExist = 130;  // resume: the tree root, then the stored source
inline constexpr int32_t kSearchOrphaned = 131;
inline constexpr int32_t kNoSearchOrphaned = 132;
inline constexpr int32_t kOpenDisc = 139;  // the drive form's answer
inline constexpr int32_t kReInitDisp = 144;
inline constexpr int32_t kReopenStored = 147;  // the stored source again, without a tree root

// From this number on a type names a list of queries, which this plug-in never makes.
inline constexpr int32_t kFirstListType = 256;

}  // namespace salvor::query_type
