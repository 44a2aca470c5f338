/*
 * salvor/records.h: the binary interface of the salvor plug-in for hosts, in plain C.
 *
 * Everything a host needs to drive salvor.dll (32-bit Windows) or libsalvor.so without any
 * of the project's C++ code: the record objects a host posts and reads inside queries, the
 * plain structures that a record's Marshal produces, the query object, the exported
 * functions and the callbacks. Usable from C (C11) and C++.
 *
 * Layouts. On i686 the offsets in the comments are the contract, and the plug-in's build
 * asserts them against its own classes. On x86-64 the same declarations give the natural
 * 64-bit layout, which the plug-in uses there too. Integers are little-endian, pointers
 * and 32-bit integers sit on 4-byte boundaries (8 on x86-64 for pointers), 64-bit integers
 * on 8-byte boundaries, bytes are packed.
 *
 * Record objects (salvor_s...). A record object begins with a pointer to its table of
 * operations (salvor_record_ops); a record that extends another keeps the other's object
 * first and adds a second (or third) table pointer before its own members, one per form
 * it marshals to. Then its members in order:
 *   - text: a reference-counted wide-string handle (salvor_string), one pointer, never
 *     null (an empty text is a handle to an empty block, such as a manager's nil string);
 *   - byte buffer (salvor_bytes): pointer and signed 32-bit length, the buffer holding
 *     exactly that many bytes; null and 0 when empty;
 *   - growable array (SALVOR_ARRAY): pointer to the first element, signed 32-bit count,
 *     signed 32-bit capacity (elements there is room for). The elements lie one after
 *     another in their own layout (record objects with their table pointers, string
 *     handles, numbers). A host builds one with capacity equal to count, or all zero when
 *     empty;
 *   - nested records: embedded as whole objects.
 * When PostQuery is given a record, the plug-in copies it during the call: string handles
 * gain a reference (the host's string manager frees them at the last release), byte
 * buffers and arrays are duplicated element by element; it never calls the posted
 * record's operations and keeps no pointer into it. A negative count or length, or a null
 * pointer, reads as empty. The records the plug-in hands over (inside queries) are its
 * own: read them, or marshal them through slot 0 and free the result through slot 1 of
 * the same table, and never free their arrays yourself.
 *
 * Plain structures (salvor_m...): what Marshal allocates. Texts are BSTRs (salvor_bstr:
 * a 32-bit byte length in front of the characters, then a zero character; null is an
 * empty text); arrays are pointer and count.
 */
#ifndef SALVOR_RECORDS_H
#define SALVOR_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define SALVOR_ALIGN8 alignas(8)
#define SALVOR_STATIC_ASSERT(c, m) static_assert(c, m)
typedef char16_t salvor_char16;
#else
#define SALVOR_ALIGN8 _Alignas(8)
#define SALVOR_STATIC_ASSERT(c, m) _Static_assert(c, m)
typedef uint16_t salvor_char16;
#endif

/* Calling conventions, chosen by architecture: every export and callback is cdecl; the
 * operations of record objects and string managers use the member-call convention
 * (thiscall on i686: the object in ECX, the callee removes the arguments). */
#if defined(__i386__) && defined(__GNUC__)
#define SALVOR_H_CDECL __attribute__((cdecl))
#define SALVOR_H_THISCALL __attribute__((thiscall))
#elif defined(_M_IX86)
#define SALVOR_H_CDECL __cdecl
#define SALVOR_H_THISCALL __thiscall
#else
#define SALVOR_H_CDECL
#define SALVOR_H_THISCALL
#endif

#if defined(__i386__) || defined(_M_IX86)
#define SALVOR_H_I686 1
#else
#define SALVOR_H_I686 0
#endif

/* ---------------------------------------------------------------------------------- */
/* Texts                                                                              */

/* An OLE Automation string: the characters, with the byte length in the 32 bits before
 * them and a zero character after them. */
typedef salvor_char16 *salvor_bstr;

/* A reference-counted wide string: the handle points at the first character; the header
 * sits right in front of the characters, and a zero character follows them. */
struct salvor_string_manager;
typedef struct salvor_string_header {
  struct salvor_string_manager *manager; /* the block's owner: frees and reallocates it */
  int32_t length;                        /* characters, without the terminator */
  int32_t alloc_length;                  /* characters of room, without the terminator */
  int32_t refs;                          /* changed atomically; < 0: never freed (nil) */
} salvor_string_header;
typedef salvor_char16 *salvor_string;

/* A string manager is an object whose first word points at this table. Whoever drops
 * the last reference calls free_block of the block's own manager. */
typedef struct salvor_string_manager_ops {
  salvor_string_header *(SALVOR_H_THISCALL *allocate)(struct salvor_string_manager *self, int32_t chars);
  void(SALVOR_H_THISCALL *free_block)(struct salvor_string_manager *self, salvor_string_header *block);
  salvor_string_header *(SALVOR_H_THISCALL *reallocate)(struct salvor_string_manager *self,
                                                        salvor_string_header *block, int32_t chars);
  salvor_string_header *(SALVOR_H_THISCALL *nil_string)(struct salvor_string_manager *self);
  struct salvor_string_manager *(SALVOR_H_THISCALL *clone)(struct salvor_string_manager *self);
} salvor_string_manager_ops;
typedef struct salvor_string_manager {
  const salvor_string_manager_ops *ops;
} salvor_string_manager;

/* ---------------------------------------------------------------------------------- */
/* Operations of a record object                                                      */

/* Slot 0 Marshal, 1 FreeMarshaled, 2 Unmarshal; each returns 1 (true) or 0 in its low
 * byte. Identifier records (salvor_sBaseID, the first table of salvor_sObjID and of the
 * records built on it) have further slots: 3 Equals, 4 Less, 5 (a trace text, for the
 * plug-in's own use), 6 EqualsWithParent, 7 LessWithParent (sObjID). A host's own records
 * need a table only for show: the plug-in never calls a posted record's operations. */
typedef struct salvor_record_ops {
  uint8_t(SALVOR_H_THISCALL *marshal)(void *self, void **out);
  uint8_t(SALVOR_H_THISCALL *free_marshaled)(void *self, void *plain);
  uint8_t(SALVOR_H_THISCALL *unmarshal)(void *self, const void *plain);
} salvor_record_ops;

typedef struct salvor_id_ops {
  uint8_t(SALVOR_H_THISCALL *marshal)(void *self, void **out);
  uint8_t(SALVOR_H_THISCALL *free_marshaled)(void *self, void *plain);
  uint8_t(SALVOR_H_THISCALL *unmarshal)(void *self, const void *plain);
  uint8_t(SALVOR_H_THISCALL *equals)(const void *self, const void *other);
  uint8_t(SALVOR_H_THISCALL *less)(const void *self, const void *other);
  const void *trace_text;
  uint8_t(SALVOR_H_THISCALL *equals_with_parent)(const void *self, const void *other);
  uint8_t(SALVOR_H_THISCALL *less_with_parent)(const void *self, const void *other);
} salvor_id_ops;

typedef const salvor_record_ops *salvor_ops_ptr;

/* ---------------------------------------------------------------------------------- */
/* Byte buffers and growable arrays of record objects                                 */

typedef struct salvor_bytes {
  uint8_t *bytes; /* 0: null when empty */
  int32_t length; /* 4 */
} salvor_bytes;

/* A growable array of T: first element, count, capacity (12 bytes on i686). */
#define SALVOR_ARRAY(T) \
  struct {              \
    T *items;           \
    int32_t count;      \
    int32_t capacity;   \
  }

/* ---------------------------------------------------------------------------------- */
/* Plain structures (what Marshal allocates)                                          */

typedef struct salvor_mBaseID {
  SALVOR_ALIGN8 uint64_t id;      /*  0 */
  SALVOR_ALIGN8 uint64_t root_id; /*  8 */
  SALVOR_ALIGN8 uint64_t sub_id;  /* 16 */
  uint32_t type;                  /* 24 */
  uint32_t pad;                   /* 28 */
} salvor_mBaseID;

typedef struct salvor_mObjID {
  salvor_mBaseID own;    /*  0 */
  salvor_mBaseID parent; /* 32 */
} salvor_mObjID;

typedef struct salvor_mObjectInfo {
  salvor_mBaseID own;    /*  0: the pad holds no value */
  salvor_mBaseID parent; /* 32 */
  uint32_t type_view;    /* 64 */
  uint32_t data_state;   /* 68 */
  salvor_bstr alias;     /* 72 */
  uint32_t pad;          /* 76 */
} salvor_mObjectInfo;

typedef struct salvor_mNodeInfo {
  salvor_mObjectInfo info; /*  0 */
  salvor_bstr name;        /* 80 */
  uint32_t type;           /* 84 */
  uint32_t icon_id;        /* 88 */
  uint32_t list_mode;      /* 92 */
  uint8_t count_type;      /* 96 */
  uint8_t pad[7];          /* 97 */
} salvor_mNodeInfo;

typedef struct salvor_mNodesInfo {
  salvor_mNodeInfo *nodes; /* 0 */
  int32_t count;           /* 4 */
} salvor_mNodesInfo;

typedef struct salvor_mSimpleField {
  int32_t value;      /*  0 */
  salvor_bstr text;   /*  4 */
  uint32_t flags;     /*  8 */
  uint32_t dateLow;   /* 12: FILETIME, low word */
  uint32_t dateHigh;  /* 16 */
  uint32_t size;      /* 20 */
  int32_t *kinds;     /* 24 */
  int32_t kindsCount; /* 28 */
} salvor_mSimpleField;

typedef struct salvor_mField {
  salvor_mSimpleField simple; /*  0 */
  salvor_bstr name;           /* 32 */
} salvor_mField;

typedef struct salvor_mItemInfo {
  salvor_mObjectInfo info; /*  0 */
  salvor_mField *fields;   /* 80 */
  int32_t fieldsCount;     /* 84 */
  salvor_bstr text;        /* 88 */
  uint32_t pad;            /* 92 */
} salvor_mItemInfo;

typedef struct salvor_mItemPage {
  salvor_mObjID folder; /*  0 */
  uint8_t values[3];    /* 64 */
  uint8_t pad;          /* 67 */
  int32_t number;       /* 68 */
} salvor_mItemPage;

typedef struct salvor_mFieldTable {
  salvor_bstr *header;        /*  0 */
  int32_t headerCount;        /*  4 */
  salvor_mSimpleField **rows; /*  8: row i has rowLengths[i] fields */
  int32_t rowCount;           /* 12 */
  int32_t *rowLengths;        /* 16 */
} salvor_mFieldTable;

typedef struct salvor_mTableEx {
  salvor_mFieldTable table; /*  0 */
  int32_t mark;             /* 20 */
  int32_t selection;        /* 24 */
} salvor_mTableEx;

typedef struct salvor_mTable {
  salvor_bstr *header;  /*  0 */
  int32_t headerCount;  /*  4 */
  salvor_bstr **rows;   /*  8: row i has rowLengths[i] texts */
  int32_t *rowLengths;  /* 12: note the order, unlike salvor_mFieldTable */
  int32_t rowCount;     /* 16 */
} salvor_mTable;

typedef struct salvor_mReportRow {
  salvor_bstr text; /* 0 */
  int32_t value;    /* 4 */
} salvor_mReportRow;

typedef struct salvor_mParamsList {
  salvor_bstr *strings; /* 0: name, value, name, value, ..., then one null entry */
  int32_t count;        /* 4: the number of strings (twice the pairs) */
} salvor_mParamsList;

typedef struct salvor_mFileInfo {
  int32_t kind;                  /*  0 */
  salvor_bstr name;              /*  4 */
  SALVOR_ALIGN8 uint64_t length; /*  8 */
  uint8_t *data;                 /* 16: the low word of `length` bytes */
  uint8_t flag;                  /* 20 */
} salvor_mFileInfo;

typedef struct salvor_mData {
  salvor_mFileInfo file;   /*  0 */
  salvor_mFileInfo *files; /* 24 */
  int32_t filesCount;      /* 28 */
  salvor_mTable table;     /* 32 */
  int32_t m_type;          /* 52 */
} salvor_mData;

typedef struct salvor_mDataInfo {
  salvor_mData *views;     /* 0 */
  int32_t viewsCount;      /* 4 */
  salvor_mObjectInfo info; /* 8 */
} salvor_mDataInfo;

typedef struct salvor_mInit {
  uint8_t *data;        /*  0: null when the length is 0 */
  int32_t length;       /*  4 */
  salvor_bstr fname;    /*  8 */
  uint8_t inContainer;  /* 12 */
  uint8_t openExisting; /* 13 */
  uint8_t passValue;    /* 14 */
  uint8_t silentMode;   /* 15 */
  uint8_t lastFlag;     /* 16 */
  uint8_t pad[3];       /* 17 */
} salvor_mInit;

typedef struct salvor_mProgress {
  salvor_bstr action; /*  0 */
  uint8_t percent;    /*  4 */
  int32_t type;       /*  8 */
  int32_t k;          /* 12 */
} salvor_mProgress;

typedef struct salvor_mProgressEx {
  salvor_bstr action;       /*  0 */
  uint8_t percent;          /*  4 */
  int32_t type;             /*  8 */
  int32_t k;                /* 12 */
  salvor_mReportRow *rows;  /* 16 */
  int32_t rowCount;         /* 20 */
  int32_t readAverage;      /* 24 */
} salvor_mProgressEx;

typedef struct salvor_mNotify {
  salvor_bstr description; /* 0 */
  int32_t code;            /* 4 */
  int32_t type;            /* 8 */
} salvor_mNotify;

typedef struct salvor_mCorrupt {
  salvor_bstr caption;    /*  0 */
  salvor_bstr short_text; /*  4 */
  salvor_bstr msg;        /*  8 */
  int32_t percent;        /* 12 */
  uint8_t show;           /* 16 */
} salvor_mCorrupt;

typedef struct salvor_mCancel {
  uint8_t stopRecover; /* 0 */
  uint8_t stopParse;   /* 1 */
} salvor_mCancel;

typedef struct salvor_mControl {
  salvor_mTableEx table; /*  0 */
  salvor_bstr text;      /* 28 */
  uint8_t option;        /* 32 */
  int32_t type;          /* 36 */
  int32_t cmd;           /* 40 */
  int32_t cmdGUI;        /* 44 */
  uint8_t defaultButton; /* 48 */
} salvor_mControl;

typedef struct salvor_mUserForm {
  uint32_t idDialog;               /*  0 */
  uint32_t auxValue;               /*  4 */
  salvor_mControl *controls;       /*  8 */
  int32_t controlsCount;           /* 12 */
  salvor_bstr stringParam;         /* 16 */
  uint32_t pad;                    /* 20 */
  SALVOR_ALIGN8 uint64_t numParam; /* 24 */
} salvor_mUserForm;

typedef struct salvor_mRecover {
  salvor_bstr fname;       /*  0 */
  salvor_mObjID *objects;  /*  4 */
  int32_t objectsCount;    /*  8 */
  uint8_t *data;           /* 12: null when empty */
  int32_t length;          /* 16 */
} salvor_mRecover;

#define SALVOR_PRODUCT_FEATURE_COUNT 8
typedef struct salvor_mProducFeature {
  uint8_t flags[SALVOR_PRODUCT_FEATURE_COUNT]; /* 0 */
} salvor_mProducFeature;

/* ---------------------------------------------------------------------------------- */
/* Record objects (i686 offsets; the x86-64 ones follow from the same declarations)   */

/* An identifier: own number, root (volume) number, a further number, the kind. */
typedef struct salvor_sBaseID {
  salvor_ops_ptr ops;             /*  0: salvor_id_ops */
  SALVOR_ALIGN8 uint64_t id;      /*  8 */
  SALVOR_ALIGN8 uint64_t root_id; /* 16 */
  SALVOR_ALIGN8 uint64_t sub_id;  /* 24 */
  uint32_t type;                  /* 32 */
  uint32_t tail;                  /* 36: no value */
} salvor_sBaseID;

/* An object identifier: own identifier, the table of its salvor_mObjID form, the parent. */
typedef struct salvor_sObjID {
  salvor_sBaseID own;      /*  0 */
  salvor_ops_ptr objIDOps; /* 40 */
  salvor_sBaseID parent;   /* 48 */
} salvor_sObjID;

typedef struct salvor_sObjectInfo {
  salvor_sObjID id;             /*   0 */
  salvor_ops_ptr objectInfoOps; /*  88 */
  uint32_t type_view;           /*  92 */
  uint32_t data_state;          /*  96 */
  salvor_string alias;          /* 100 */
} salvor_sObjectInfo;

typedef struct salvor_sNodeInfo {
  salvor_ops_ptr ops;      /*   0 */
  salvor_sObjectInfo info; /*   8 */
  salvor_string name;      /* 112 */
  uint32_t type;           /* 116 */
  uint32_t icon_id;        /* 120 */
  uint32_t list_mode;      /* 124 */
  uint8_t count_type;      /* 128 */
} salvor_sNodeInfo;

typedef SALVOR_ARRAY(salvor_sNodeInfo) salvor_node_array;
typedef struct salvor_sNodesInfo {
  salvor_ops_ptr ops;      /* 0 */
  salvor_node_array nodes; /* 4 */
} salvor_sNodesInfo;

typedef SALVOR_ARRAY(int32_t) salvor_int32_array;
typedef struct salvor_sSimpleField {
  salvor_ops_ptr ops;          /*  0 */
  int32_t value;               /*  4 */
  salvor_string text;          /*  8 */
  uint32_t flags;              /* 12 */
  SALVOR_ALIGN8 uint64_t date; /* 16: FILETIME */
  uint32_t size;               /* 24 */
  salvor_int32_array kinds;    /* 28 */
} salvor_sSimpleField;

typedef struct salvor_sField {
  salvor_sSimpleField simple; /*  0 */
  salvor_ops_ptr fieldOps;    /* 40 */
  salvor_string name;         /* 44 */
} salvor_sField;

typedef SALVOR_ARRAY(salvor_sField) salvor_field_array;
typedef struct salvor_sItemInfo {
  salvor_ops_ptr ops;        /*   0 */
  salvor_sObjectInfo info;   /*   8 */
  salvor_field_array fields; /* 112 */
  salvor_string text;        /* 124 */
} salvor_sItemInfo;

typedef struct salvor_sItemPage {
  salvor_ops_ptr ops;   /*  0 */
  salvor_sObjID folder; /*  8 */
  uint8_t values[3];    /* 96 */
  int32_t number;       /* 100 */
} salvor_sItemPage;

typedef SALVOR_ARRAY(salvor_string) salvor_string_array;
typedef SALVOR_ARRAY(salvor_sSimpleField) salvor_simple_field_array;
typedef SALVOR_ARRAY(salvor_simple_field_array) salvor_field_rows;
typedef struct salvor_sFieldTable {
  salvor_ops_ptr ops;         /*  0 */
  salvor_string_array header; /*  4 */
  salvor_field_rows rows;     /* 16 */
} salvor_sFieldTable;

typedef struct salvor_sTableEx {
  salvor_sFieldTable table;  /*  0 */
  salvor_ops_ptr tableExOps; /* 28 */
  int32_t mark;              /* 32 */
  int32_t selection;         /* 36 */
} salvor_sTableEx;

typedef SALVOR_ARRAY(salvor_string_array) salvor_text_rows;
typedef struct salvor_sTable {
  salvor_ops_ptr ops;         /*  0 */
  salvor_string_array header; /*  4 */
  salvor_text_rows rows;      /* 16 */
} salvor_sTable;

typedef struct salvor_sReportRow {
  salvor_ops_ptr ops; /* 0 */
  salvor_string text; /* 4 */
  int32_t value;      /* 8 */
} salvor_sReportRow;

typedef struct salvor_string_pair {
  salvor_string name;  /* 0 */
  salvor_string value; /* 4 */
} salvor_string_pair;
typedef SALVOR_ARRAY(salvor_string_pair) salvor_pair_array;
typedef struct salvor_sParamsList {
  salvor_ops_ptr ops;      /* 0 */
  salvor_pair_array pairs; /* 4 */
} salvor_sParamsList;

typedef struct salvor_sFileInfo {
  salvor_ops_ptr ops;            /*  0 */
  int32_t kind;                  /*  4: -20 when not set */
  salvor_string name;            /*  8 */
  SALVOR_ALIGN8 uint64_t length; /* 16 */
  salvor_bytes data;             /* 24 */
  uint8_t flag;                  /* 32 */
} salvor_sFileInfo;

typedef SALVOR_ARRAY(salvor_sFileInfo) salvor_file_array;
typedef struct salvor_sData {
  salvor_ops_ptr ops;      /*  0 */
  salvor_sFileInfo file;   /*  8 */
  salvor_file_array files; /* 48 */
  salvor_sTable table;     /* 60 */
  int32_t m_type;          /* 88 */
} salvor_sData;

typedef SALVOR_ARRAY(salvor_sData) salvor_view_array;
typedef struct salvor_sDataInfo {
  salvor_ops_ptr ops;      /*  0 */
  salvor_view_array views; /*  4 */
  salvor_sObjectInfo info; /* 16 */
} salvor_sDataInfo;

typedef struct salvor_sInit {
  salvor_ops_ptr ops;   /*  0 */
  salvor_bytes data;    /*  4 */
  salvor_string fname;  /* 12 */
  uint8_t inContainer;  /* 16 */
  uint8_t openExisting; /* 17 */
  uint8_t passValue;    /* 18 */
  uint8_t silentMode;   /* 19 */
  uint8_t lastFlag;     /* 20 */
} salvor_sInit;

typedef struct salvor_sProgress {
  salvor_ops_ptr ops;   /*  0 */
  salvor_string action; /*  4 */
  uint8_t percent;      /*  8 */
  int32_t type;         /* 12 */
  int32_t k;            /* 16 */
} salvor_sProgress;

typedef SALVOR_ARRAY(salvor_sReportRow) salvor_report_rows;
typedef struct salvor_sProgressEx {
  salvor_ops_ptr ops;      /*  0 */
  salvor_string action;    /*  4 */
  uint8_t percent;         /*  8 */
  int32_t type;            /* 12 */
  int32_t k;               /* 16 */
  int32_t readAverage;     /* 20 */
  salvor_report_rows rows; /* 24 */
} salvor_sProgressEx;

typedef struct salvor_sNotify {
  salvor_ops_ptr ops;        /* 0 */
  salvor_string description; /* 4 */
  int32_t code;              /* 8 */
  int32_t type;              /* 12 */
} salvor_sNotify;

typedef struct salvor_sCorrupt {
  salvor_ops_ptr ops;       /*  0 */
  salvor_string caption;    /*  4 */
  salvor_string short_text; /*  8 */
  salvor_string msg;        /* 12 */
  int32_t percent;          /* 16 */
  uint8_t show;             /* 20 */
} salvor_sCorrupt;

typedef struct salvor_sCancel {
  salvor_ops_ptr ops;  /* 0 */
  uint8_t stopRecover; /* 4 */
  uint8_t stopParse;   /* 5 */
} salvor_sCancel;

typedef struct salvor_sControl {
  salvor_ops_ptr ops;     /*  0 */
  salvor_sTableEx table;  /*  4 */
  salvor_string text;     /* 44 */
  uint8_t option;         /* 48 */
  int32_t type;           /* 52 */
  int32_t cmd;            /* 56 */
  int32_t cmdGUI;         /* 60 */
  uint8_t defaultButton;  /* 64 */
} salvor_sControl;

typedef SALVOR_ARRAY(salvor_sControl) salvor_control_array;
typedef struct salvor_sUserForm {
  salvor_ops_ptr ops;              /*  0 */
  uint32_t idDialog;               /*  4 */
  uint32_t auxValue;               /*  8 */
  salvor_control_array controls;   /* 12 */
  salvor_string stringParam;       /* 24 */
  SALVOR_ALIGN8 uint64_t numParam; /* 32 */
} salvor_sUserForm;

typedef SALVOR_ARRAY(salvor_sObjID) salvor_objid_array;
typedef struct salvor_sRecover {
  salvor_ops_ptr ops;         /*  0 */
  salvor_string fname;        /*  4: the output folder */
  salvor_objid_array objects; /*  8 */
  salvor_bytes data;          /* 20 */
} salvor_sRecover;

typedef struct salvor_sProducFeature {
  salvor_ops_ptr ops;                          /* 0 */
  uint8_t flags[SALVOR_PRODUCT_FEATURE_COUNT]; /* 4 */
} salvor_sProducFeature;

/* One drive as GetDrives fills it: three string handles the host initialised. */
typedef struct salvor_drive_record {
  int32_t kind;             /*  0: 0 ordinary, 1 CD-ROM, 2 network */
  salvor_string name;       /*  4 */
  salvor_string fileSystem; /*  8 */
  salvor_string size;       /* 12 */
} salvor_drive_record;

/* ---------------------------------------------------------------------------------- */
/* The query object                                                                   */

/* The state byte (`flag`). A host sets Done when it has finished with a query. */
enum {
  SALVOR_QUERY_RUNNING = 1,
  SALVOR_QUERY_WAITING = 2,
  SALVOR_QUERY_ANSWERED = 4,
  SALVOR_QUERY_DONE = 5,
  SALVOR_QUERY_GENERATE = 6,
  SALVOR_QUERY_DELIVERED = 7,
  SALVOR_QUERY_POSTPONED = 8,
  SALVOR_QUERY_CONTROL_ANSWERED = 254,
  SALVOR_QUERY_CONTROL_ONLY = 255
};

/* The base part of every query; a query class's own data follows at offset 72. */
typedef struct salvor_query {
  const void *const *ops;       /*  0: eleven operations */
  uint32_t hostWord;            /*  4: the host's */
  void *engine;                 /*  8 */
  salvor_string extraText;      /* 12 */
  salvor_string name;           /* 16: the class name, e.g. "qSubLayer" */
  SALVOR_ALIGN8 uint64_t color; /* 24 */
  uint32_t stamp;               /* 32 */
  uint32_t id;                  /* 36 */
  uint8_t priority;             /* 40 */
  void *thread;                 /* 44 */
  uint8_t urgent;               /* 48 */
  uint8_t alwaysZero;           /* 49 */
  uint8_t replaceSameType;      /* 50 */
  uint8_t oneAtATime;           /* 51 */
  uint8_t checkSupersede;       /* 52 */
  int32_t type;                 /* 56 */
  uint8_t flag;                 /* 60: the state, changed atomically */
  int32_t deliveries;           /* 64 */
  uint32_t tail;                /* 68 */
} salvor_query;

/* The queries that post a follow-up (progress, notices, the root layer) put its type and
 * record first; their record follows at offset 80. */
typedef struct salvor_generate_query {
  salvor_query base;          /*  0 */
  int32_t generateType;       /* 72 */
  const void *generateRecord; /* 76 */
} salvor_generate_query;

/* What the query classes hold after the base, by the `type` a host sees. */
typedef struct salvor_init_query { salvor_query base; salvor_sInit record; } salvor_init_query;       /* 1, 2 */
typedef struct salvor_cancel_query { salvor_query base; salvor_sCancel record; } salvor_cancel_query; /* 3, 4 */
typedef struct salvor_filter_query { salvor_query base; SALVOR_ALIGN8 uint64_t filter; } salvor_filter_query; /* 5 */
typedef struct salvor_timeout_query { salvor_query base; uint32_t delay; } salvor_timeout_query;      /* 43 */
/* 17, 19 and the other requests on one object: the identifier. */
typedef struct salvor_objid_query { salvor_query base; salvor_sObjID record; } salvor_objid_query;
/* 18, 21: the identifier, then the answer count. */
typedef struct salvor_count_query { salvor_query base; salvor_sObjID record; int32_t count; } salvor_count_query;
/* 22, 23, 27: the identifier, then the preview answer. */
typedef struct salvor_data_query { salvor_query base; salvor_sObjID record; salvor_sDataInfo answer; } salvor_data_query;
/* 25: the item answer. */
typedef struct salvor_item_query { salvor_query base; salvor_sItemInfo record; } salvor_item_query;
/* 24: one node. */
typedef struct salvor_node_query { salvor_query base; salvor_sNodeInfo record; } salvor_node_query;
typedef struct salvor_nodes_query { salvor_query base; salvor_sNodesInfo record; } salvor_nodes_query;
/* 32: the icon resource numbers. */
typedef struct salvor_icons_query { salvor_query base; uint32_t *icons; int32_t count; } salvor_icons_query;
/* 33: the posted path, then the node that names it. */
typedef struct salvor_tree_root_query { salvor_query base; salvor_string path; salvor_sNodeInfo node; } salvor_tree_root_query;
/* 19: the recovery request, then the folders and files recovered once it has run. */
typedef struct salvor_recover_query {
  salvor_query base;
  salvor_sRecover record;
  uint32_t foldersRecovered;
  uint32_t filesRecovered;
} salvor_recover_query;
/* 41: the identifier, then a text and a list that this plug-in never fills. */
typedef struct salvor_hierarchy_query {
  salvor_query base;
  salvor_sObjID record;
  salvor_string text;
  salvor_objid_array list;
} salvor_hierarchy_query;
/* 37 and the form answers: the form. */
typedef struct salvor_user_form_query { salvor_query base; salvor_sUserForm record; } salvor_user_form_query;
typedef struct salvor_params_query { salvor_query base; salvor_sParamsList record; } salvor_params_query;
typedef struct salvor_corruption_query { salvor_query base; salvor_sCorrupt record; } salvor_corruption_query; /* 65 */
typedef struct salvor_item_page_query { salvor_query base; salvor_sItemPage record; } salvor_item_page_query;
/* 64, 73: progress; 80: detailed progress. */
typedef struct salvor_progress_query { salvor_generate_query base; salvor_sProgress record; } salvor_progress_query;
typedef struct salvor_progress_ex_query { salvor_generate_query base; salvor_sProgressEx record; } salvor_progress_ex_query;
/* 66: a notice; the nothing-to-recover notices add their message. */
typedef struct salvor_notify_query { salvor_generate_query base; salvor_sNotify record; } salvor_notify_query;
typedef struct salvor_message_notice_query {
  salvor_generate_query base;
  salvor_sNotify record;
  salvor_string message;
} salvor_message_notice_query;

/* ---------------------------------------------------------------------------------- */
/* Exports and callbacks (all cdecl; wide texts zero-terminated, owned by the caller) */

typedef void(SALVOR_H_CDECL *salvor_text_callback)(const salvor_char16 *text);
typedef void(SALVOR_H_CDECL *salvor_progress_callback)(const salvor_char16 *text, uint32_t percent);
/* Called for every hand-over of a query object. */
typedef void(SALVOR_H_CDECL *salvor_query_callback)(uint32_t cookie, void *query);

typedef int32_t(SALVOR_H_CDECL *salvor_DllInitialize)(const salvor_char16 *workingDirectory,
                                                      salvor_text_callback text, salvor_progress_callback progress);
typedef void(SALVOR_H_CDECL *salvor_SetLogPath)(const salvor_char16 *path);
typedef void(SALVOR_H_CDECL *salvor_SetBreakFlag)(const uint8_t *breakFlag);
typedef void(SALVOR_H_CDECL *salvor_UseExternStatusStrings)(uint8_t use);
typedef void(SALVOR_H_CDECL *salvor_SetOutputFormat)(const salvor_char16 *format);
typedef void(SALVOR_H_CDECL *salvor_SetExternalDataSource)(void);
typedef int32_t(SALVOR_H_CDECL *salvor_RegisterServer)(salvor_query_callback callback, uint32_t cookie);
/* 0 queued, -1 failed; `record` is a record object of this header (or a number). */
typedef int32_t(SALVOR_H_CDECL *salvor_PostQuery)(int32_t type, void *record);
typedef int32_t(SALVOR_H_CDECL *salvor_UnRegisterServer)(void);
typedef int32_t(SALVOR_H_CDECL *salvor_CheckCommandLineParams)(uint32_t *mask, const void *parameters, int32_t count);
typedef int32_t(SALVOR_H_CDECL *salvor_FileRecover)(const salvor_char16 *source, const salvor_char16 *outputFolder,
                                                    const char *unused);
/* What FileRecover returns. */
enum {
  SALVOR_FILE_RECOVER_DONE = 0,
  SALVOR_FILE_RECOVER_FAILED = -2,       /* not set up, no source, the engine not loaded, any other failure */
  SALVOR_FILE_RECOVER_NO_DATA = -3,      /* the parse found nothing to recover */
  SALVOR_FILE_RECOVER_CANNOT_WRITE = -20, /* the output could not be written; what was written stays */
  SALVOR_FILE_RECOVER_CANCELLED = -1000  /* the break flag was set */
};
typedef uint8_t(SALVOR_H_CDECL *salvor_GetDrives)(void *driveRecords);
typedef int32_t(SALVOR_H_CDECL *salvor_GetFileExtensions)(char **buffer, int32_t size);
typedef void(SALVOR_H_CDECL *salvor_GetSupportedExtensions)(salvor_char16 *buffer);
/* `key` is a string handle whose reference the plug-in takes over. */
typedef uint8_t(SALVOR_H_CDECL *salvor_GetProductString)(salvor_string key, salvor_string *text);
/* Builds a salvor_sProducFeature in `memory`. */
typedef void(SALVOR_H_CDECL *salvor_GetProductFeature)(void *memory);
typedef int32_t(SALVOR_H_CDECL *salvor_GetProductCode)(void);
typedef int32_t(SALVOR_H_CDECL *salvor_GetDllVersion)(void);
typedef int32_t(SALVOR_H_CDECL *salvor_GetIconList)(uint32_t *icons, int32_t capacity);
typedef uint8_t(SALVOR_H_CDECL *salvor_GetAssociatedFiles)(const salvor_char16 *path, void *value);
typedef int32_t(SALVOR_H_CDECL *salvor_RecoveryReport)(salvor_char16 ***first, salvor_char16 ***second,
                                                       salvor_char16 ***third, salvor_char16 ***fourth);

/* The project's extension: the account of a recovery, one event per object dealt with. */
enum {
  SALVOR_ACCOUNT_TOTALS = 0,
  SALVOR_ACCOUNT_FILE = 1,
  SALVOR_ACCOUNT_FOLDER = 2,
  SALVOR_ACCOUNT_PROBLEM = 3,
  SALVOR_ACCOUNT_LINK = 4
};
enum {
  SALVOR_ACCOUNT_RECOVERED = 0,
  SALVOR_ACCOUNT_PARTIAL = 1,
  SALVOR_ACCOUNT_NOT_RECOVERED = 2,
  SALVOR_ACCOUNT_SKIPPED = 3
};
typedef struct salvor_account_event {
  uint32_t structSize;              /*  0: later versions only append fields */
  int32_t kind;                     /*  4 */
  int32_t status;                   /*  8 */
  int32_t saveResult;               /* 12 */
  const salvor_char16 *sourcePath;  /* 16 */
  const salvor_char16 *outputPath;  /* 20 */
  const salvor_char16 *reason;      /* 24 */
  SALVOR_ALIGN8 uint64_t size;      /* 32 */
  uint32_t count;                   /* 40 */
  uint8_t deleted;                  /* 44 */
  uint8_t reserved[3];              /* 45 */
  uint8_t sha256[32];               /* 48: with sha256Known, the SHA-256 of the bytes written */
  uint8_t sha256Known;              /* 80: 1 when the engine hashed the file as it wrote it */
  uint8_t reserved2[7];             /* 81 */
  SALVOR_ALIGN8 uint64_t unreadBytes; /* 88: of a partial file, the bytes its image could not read */
} salvor_account_event;
typedef void(SALVOR_H_CDECL *salvor_account_callback)(void *cookie, const salvor_account_event *event);
typedef void(SALVOR_H_CDECL *salvor_SetRecoveryAccount)(salvor_account_callback fn, void *cookie);

/* The project's extension: a folder's children read straight from the parsed tree, one
 * callback per child, with the columns of the node records and of the item answers.
 * Texts are zero-terminated and live only for the callback, which runs on the caller's
 * thread and must not call into the plug-in. */
#define SALVOR_LISTING_TOP_LEVEL 1 /* the folder id whose children are the volumes */
enum { SALVOR_LIST_FOLDERS = 1, SALVOR_LIST_FILES = 2 };
enum { SALVOR_LISTING_NOT_READY = -1, SALVOR_LISTING_NOT_FOUND = -2, SALVOR_LISTING_BAD_REQUEST = -3 };
typedef struct salvor_listing_request {
  uint32_t structSize;          /*  0: later versions only append fields */
  uint32_t what;                /*  4: SALVOR_LIST_... bits; 0 reads as both */
  SALVOR_ALIGN8 uint64_t folder; /*  8: a volume's or folder's id, or SALVOR_LISTING_TOP_LEVEL */
  uint32_t first;               /* 16: the position in the child list to start at */
  uint32_t count;               /* 20: at most this many children are told */
} salvor_listing_request;
typedef struct salvor_listed_entry {
  uint32_t structSize;                 /*  0 */
  int32_t kind;                        /*  4: 0 volume, 1 file, 2 folder */
  SALVOR_ALIGN8 uint64_t id;           /*  8 */
  SALVOR_ALIGN8 uint64_t parent;       /* 16: the listed folder's id */
  SALVOR_ALIGN8 uint64_t size;         /* 24 */
  SALVOR_ALIGN8 uint64_t createdTime;  /* 32: FILETIME, 0 for none */
  SALVOR_ALIGN8 uint64_t modifiedTime; /* 40 */
  const salvor_char16 *name;           /* 48 */
  const salvor_char16 *extension;      /* 52 */
  const salvor_char16 *sizeText;       /* 56 */
  const salvor_char16 *attributes;     /* 60 */
  const salvor_char16 *created;        /* 64 */
  const salvor_char16 *modified;       /* 68 */
  uint32_t icon;                       /* 72: icon_id of a node record, the Type value of a file */
  uint32_t children;                   /* 76 */
  uint32_t files;                      /* 80 */
  uint32_t position;                   /* 84: the next page starts after it */
  uint8_t deleted;                     /* 88 */
  uint8_t carved;                      /* 89 */
  uint8_t reserved[2];                 /* 90 */
} salvor_listed_entry;
typedef void(SALVOR_H_CDECL *salvor_listing_callback)(void *cookie, const salvor_listed_entry *entry);
/* The number of children of the kinds asked (>= 0), or SALVOR_LISTING_... (< 0). */
typedef int32_t(SALVOR_H_CDECL *salvor_ListFolder)(const salvor_listing_request *request,
                                                   salvor_listing_callback fn, void *cookie);

/* ---------------------------------------------------------------------------------- */
/* The i686 contract                                                                  */

#if SALVOR_H_I686
#define SALVOR_H_AT(T, m, at) SALVOR_STATIC_ASSERT(offsetof(T, m) == (at), #T "." #m)
#define SALVOR_H_SIZE(T, n) SALVOR_STATIC_ASSERT(sizeof(T) == (n), "sizeof " #T)
SALVOR_H_SIZE(salvor_bytes, 8);
SALVOR_H_SIZE(salvor_int32_array, 12);
SALVOR_H_SIZE(salvor_string_header, 16);
SALVOR_H_SIZE(salvor_mBaseID, 32);
SALVOR_H_SIZE(salvor_mObjID, 64);
SALVOR_H_SIZE(salvor_mObjectInfo, 80);
SALVOR_H_SIZE(salvor_mNodeInfo, 104);
SALVOR_H_SIZE(salvor_mNodesInfo, 8);
SALVOR_H_SIZE(salvor_mItemInfo, 96);
SALVOR_H_SIZE(salvor_mItemPage, 72);
SALVOR_H_SIZE(salvor_mData, 56);
SALVOR_H_SIZE(salvor_mDataInfo, 88);
SALVOR_H_SIZE(salvor_mSimpleField, 32);
SALVOR_H_SIZE(salvor_mField, 36);
SALVOR_H_SIZE(salvor_mFieldTable, 20);
SALVOR_H_SIZE(salvor_mTableEx, 28);
SALVOR_H_SIZE(salvor_mTable, 20);
SALVOR_H_SIZE(salvor_mReportRow, 8);
SALVOR_H_SIZE(salvor_mParamsList, 8);
SALVOR_H_SIZE(salvor_mInit, 20);
SALVOR_H_SIZE(salvor_mProgress, 16);
SALVOR_H_SIZE(salvor_mProgressEx, 28);
SALVOR_H_SIZE(salvor_mNotify, 12);
SALVOR_H_SIZE(salvor_mControl, 52);
SALVOR_H_SIZE(salvor_mUserForm, 32);
SALVOR_H_SIZE(salvor_mCancel, 2);
SALVOR_H_SIZE(salvor_mCorrupt, 20);
SALVOR_H_SIZE(salvor_mRecover, 20);
SALVOR_H_SIZE(salvor_mFileInfo, 24);
SALVOR_H_SIZE(salvor_mProducFeature, 8);
SALVOR_H_AT(salvor_mFileInfo, length, 8);
SALVOR_H_AT(salvor_mFileInfo, data, 16);
SALVOR_H_AT(salvor_mFileInfo, flag, 20);
SALVOR_H_AT(salvor_mUserForm, numParam, 24);
SALVOR_H_AT(salvor_mControl, text, 28);
SALVOR_H_AT(salvor_mControl, defaultButton, 48);
SALVOR_H_AT(salvor_mData, table, 32);
SALVOR_H_AT(salvor_mData, m_type, 52);
SALVOR_H_AT(salvor_mTable, rowLengths, 12);
SALVOR_H_AT(salvor_mItemPage, number, 68);

SALVOR_H_SIZE(salvor_sBaseID, 40);
SALVOR_H_AT(salvor_sBaseID, id, 8);
SALVOR_H_AT(salvor_sBaseID, type, 32);
SALVOR_H_SIZE(salvor_sObjID, 88);
SALVOR_H_AT(salvor_sObjID, objIDOps, 40);
SALVOR_H_AT(salvor_sObjID, parent, 48);
SALVOR_H_SIZE(salvor_sObjectInfo, 104);
SALVOR_H_AT(salvor_sObjectInfo, objectInfoOps, 88);
SALVOR_H_AT(salvor_sObjectInfo, alias, 100);
SALVOR_H_SIZE(salvor_sNodeInfo, 136);
SALVOR_H_AT(salvor_sNodeInfo, info, 8);
SALVOR_H_AT(salvor_sNodeInfo, name, 112);
SALVOR_H_AT(salvor_sNodeInfo, count_type, 128);
SALVOR_H_SIZE(salvor_sNodesInfo, 16);
SALVOR_H_SIZE(salvor_sSimpleField, 40);
SALVOR_H_AT(salvor_sSimpleField, date, 16);
SALVOR_H_AT(salvor_sSimpleField, kinds, 28);
SALVOR_H_SIZE(salvor_sField, 48);
SALVOR_H_AT(salvor_sField, name, 44);
SALVOR_H_SIZE(salvor_sItemInfo, 128);
SALVOR_H_AT(salvor_sItemInfo, fields, 112);
SALVOR_H_AT(salvor_sItemInfo, text, 124);
SALVOR_H_SIZE(salvor_sItemPage, 104);
SALVOR_H_AT(salvor_sItemPage, number, 100);
SALVOR_H_SIZE(salvor_sFieldTable, 28);
SALVOR_H_SIZE(salvor_sTableEx, 40);
SALVOR_H_AT(salvor_sTableEx, selection, 36);
SALVOR_H_SIZE(salvor_sTable, 28);
SALVOR_H_SIZE(salvor_sReportRow, 12);
SALVOR_H_SIZE(salvor_sParamsList, 16);
SALVOR_H_SIZE(salvor_sFileInfo, 40);
SALVOR_H_AT(salvor_sFileInfo, length, 16);
SALVOR_H_AT(salvor_sFileInfo, data, 24);
SALVOR_H_AT(salvor_sFileInfo, flag, 32);
SALVOR_H_SIZE(salvor_sData, 96);
SALVOR_H_AT(salvor_sData, files, 48);
SALVOR_H_AT(salvor_sData, table, 60);
SALVOR_H_AT(salvor_sData, m_type, 88);
SALVOR_H_SIZE(salvor_sDataInfo, 120);
SALVOR_H_AT(salvor_sDataInfo, info, 16);
SALVOR_H_SIZE(salvor_sInit, 24);
SALVOR_H_AT(salvor_sInit, data, 4);
SALVOR_H_AT(salvor_sInit, fname, 12);
SALVOR_H_AT(salvor_sInit, lastFlag, 20);
SALVOR_H_SIZE(salvor_sProgress, 20);
SALVOR_H_SIZE(salvor_sProgressEx, 36);
SALVOR_H_AT(salvor_sProgressEx, rows, 24);
SALVOR_H_SIZE(salvor_sNotify, 16);
SALVOR_H_SIZE(salvor_sCorrupt, 24);
SALVOR_H_SIZE(salvor_sCancel, 8);
SALVOR_H_SIZE(salvor_sControl, 68);
SALVOR_H_AT(salvor_sControl, text, 44);
SALVOR_H_AT(salvor_sControl, defaultButton, 64);
SALVOR_H_SIZE(salvor_sUserForm, 40);
SALVOR_H_AT(salvor_sUserForm, controls, 12);
SALVOR_H_AT(salvor_sUserForm, numParam, 32);
SALVOR_H_SIZE(salvor_sRecover, 28);
SALVOR_H_AT(salvor_sRecover, objects, 8);
SALVOR_H_AT(salvor_sRecover, data, 20);
SALVOR_H_SIZE(salvor_sProducFeature, 12);
SALVOR_H_SIZE(salvor_drive_record, 16);

SALVOR_H_SIZE(salvor_query, 72);
SALVOR_H_AT(salvor_query, color, 24);
SALVOR_H_AT(salvor_query, priority, 40);
SALVOR_H_AT(salvor_query, thread, 44);
SALVOR_H_AT(salvor_query, type, 56);
SALVOR_H_AT(salvor_query, flag, 60);
SALVOR_H_AT(salvor_query, deliveries, 64);
SALVOR_H_SIZE(salvor_generate_query, 80);
SALVOR_H_AT(salvor_count_query, count, 160);
SALVOR_H_AT(salvor_data_query, answer, 160);
SALVOR_H_AT(salvor_tree_root_query, node, 80);
SALVOR_H_AT(salvor_icons_query, count, 76);
SALVOR_H_AT(salvor_recover_query, foldersRecovered, 100);
SALVOR_H_AT(salvor_recover_query, filesRecovered, 104);
SALVOR_H_AT(salvor_hierarchy_query, list, 164);
SALVOR_H_AT(salvor_notify_query, record, 80);
SALVOR_H_AT(salvor_message_notice_query, message, 96);
SALVOR_H_SIZE(salvor_account_event, 96);
SALVOR_H_AT(salvor_account_event, size, 32);
SALVOR_H_AT(salvor_account_event, sha256, 48);
SALVOR_H_AT(salvor_account_event, sha256Known, 80);
SALVOR_H_AT(salvor_account_event, unreadBytes, 88);
SALVOR_H_SIZE(salvor_listing_request, 24);
SALVOR_H_AT(salvor_listing_request, folder, 8);
SALVOR_H_AT(salvor_listing_request, count, 20);
SALVOR_H_SIZE(salvor_listed_entry, 96);
SALVOR_H_AT(salvor_listed_entry, modifiedTime, 40);
SALVOR_H_AT(salvor_listed_entry, name, 48);
SALVOR_H_AT(salvor_listed_entry, icon, 72);
SALVOR_H_AT(salvor_listed_entry, position, 84);
SALVOR_H_AT(salvor_listed_entry, deleted, 88);
#undef SALVOR_H_AT
#undef SALVOR_H_SIZE
#endif

#ifdef __cplusplus
}
#endif

#endif /* SALVOR_RECORDS_H */
