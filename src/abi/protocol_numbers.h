// The numbers of the browse protocol beyond the query types (abi/query_types.h): what the
// plug-in puts into notices, forms, views and the item columns, and what hosts read from
// them. One table for the plug-in and the hosts alike.
#pragma once
#include <cstdint>

namespace salvor::abi {

// Notices (type 66): every notice of this plug-in carries the type kNoticeOutcome and one
// of these codes. Code 1 alone does not tell the parse's outcome: the query's class name
// does (kClass... below).
inline constexpr int32_t kNoticeOutcome = 3;
enum NoticeCode : int32_t {
  kNoticeParse = 1,          // the parse completed, found nothing, or (a plain qNotify) the engine did not load
  kNoticeTopLevelDone = 2,   // every volume of the root layer has been posted
  kNoticeNothingShown = 6,   // the nothing-to-recover notice that follows its form
  kNoticeOpening = 11,       // a source is being opened: the parse follows
};

// The class names that tell a notice's or a form's meaning.
inline constexpr const char16_t* kClassPlainNotice = u"qNotify";
inline constexpr const char16_t* kClassParseComplete = u"qParseCompleate";
inline constexpr const char16_t* kClassNothingToRecover = u"qNodataToRecover";
inline constexpr const char16_t* kClassNothingWithForm = u"qNdrWithWorm";
inline constexpr const char16_t* kClassNothingForm = u"qNdrForm";

// Forms (type 37): their idDialog.
enum FormId : uint32_t {
  kFormMessage = 0,   // a message with buttons: the end of a recovery, a failure
  kFormQuestion = 1,  // a yes/no question (orphaned folders, resuming an opening)
  kFormDrives = 7,    // the drive form: a table of drives to choose from
};

// Views of a data answer (m_type; type_view ORs those it holds).
enum ViewType : int32_t {
  kViewText = 8,    // UTF-16 text and one zero character
  kViewTable = 16,  // the property table
  kViewRaw = 64,    // bytes
};

// Query priorities (a query's `priority`): the dispatcher starts and delivers the highest
// queued one first, from kPriorityRequeued down to kPriorityBackground.
enum QueryPriority : uint8_t {
  kPriorityBackground = 0,
  kPriorityDefault = 2,
  kPriorityRequest = 3,     // the host's browse requests and the plug-in's notices
  kPriorityRequeued = 4,    // handed to the host and queued again: delivered first
  kPriorityImmediate = 255, // never queued: handed to the host by the delivery loop at once
};

// A node's kind in the protocol's identifiers and node records (their `type`): the tree
// root's record carries the volumes' kind.
enum NodeType : int32_t {
  kNodeTypeVolume = 0,
  kNodeTypeFile = 1,
  kNodeTypeFolder = 2,
};

// The icon of the tree root's node record.
inline constexpr uint32_t kIconTreeRoot = 14;

// The icon of every volume and folder node record (icon_id), and the "Type" column's values.
inline constexpr uint32_t kIconFolder = 0xFFFFFFF6u;  // -10
enum TypeValue : int32_t {
  kTypeValueFolder = -10,
  kTypeValueFile = -20,
};

// The labels hosts read columns and rows by: the item answer's fields and the rows of a
// node's property table.
inline constexpr const char16_t* kFieldName = u"Name";
inline constexpr const char16_t* kFieldExtension = u"Extension";
inline constexpr const char16_t* kFieldSize = u"Size, bytes";
inline constexpr const char16_t* kFieldAttributes = u"Attributes";
inline constexpr const char16_t* kFieldCreated = u"Created";
inline constexpr const char16_t* kRowAttributes = u"Attributes:";
inline constexpr const char16_t* kRowModified = u"Modified:";

// The kinds of a form's controls.
enum ControlKind : int32_t {
  kControlKindText = 0,
  kControlKindButton = 1,
  kControlKindMessage = 2,  // a form's message text
  kControlKindTable = 4,
};

// What a button asks of the host's interface when it is chosen (a control's cmdGUI).
enum GuiCommand : int32_t {
  kGuiCommandNone = 0,
  kGuiCommandAcknowledge = 3,  // the "Ok" of a message
  kGuiCommandDecline = 4,      // the "No" of the resume question
  kGuiCommandChooseDrive = 8,  // the "OK" of the drive form
};

// A node record's list_mode and count_type: whether the node has children, and files.
inline constexpr uint32_t kListModeHasChildren = 1;
inline constexpr uint8_t kCountTypeHasFiles = 2;

// The drive form's first cell: the icon of the drive's kind.
enum DriveIcon : int32_t {
  kDriveIconCdRom = 22,
  kDriveIconOther = 23,
};

}  // namespace salvor::abi
