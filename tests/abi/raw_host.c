/* A host's side of the binary interface in plain C: nothing but salvor/records.h. */
#include "raw_host.h"

#include <stdlib.h>
#include <string.h>

/* The string manager: blocks of this host's heap. The plug-in calls free_block when it
 * drops the last reference to a string it got from this host. */
static salvor_string_header *SALVOR_H_THISCALL raw_allocate(salvor_string_manager *self, int32_t chars);
static void SALVOR_H_THISCALL raw_free_block(salvor_string_manager *self, salvor_string_header *block);
static salvor_string_header *SALVOR_H_THISCALL raw_reallocate(salvor_string_manager *self,
                                                              salvor_string_header *block, int32_t chars);
static salvor_string_header *SALVOR_H_THISCALL raw_nil_string(salvor_string_manager *self);
static salvor_string_manager *SALVOR_H_THISCALL raw_clone(salvor_string_manager *self);

static const salvor_string_manager_ops raw_manager_ops = {raw_allocate, raw_free_block, raw_reallocate,
                                                          raw_nil_string, raw_clone};
static salvor_string_manager raw_manager = {&raw_manager_ops};
/* The shared empty string. Its count of -1 makes raw_string_release return before touching it, so
   this static storage never reaches free. */
static struct {
  salvor_string_header header;
  salvor_char16 terminator[2];
} raw_nil = {{&raw_manager, 0, 0, -1}, {0, 0}};

/* The size counts 16-bit units without the terminator, which the + 1 adds: 5 chars take the header
   plus 12 bytes. The cast comes before the addition, so the largest int32_t does not overflow
   there. calloc leaves the length 0 and the text terminated. */
static salvor_string_header *SALVOR_H_THISCALL raw_allocate(salvor_string_manager *self, int32_t chars) {
  salvor_string_header *block;
  if (chars < 0) return NULL;
  block = (salvor_string_header *)calloc(1, sizeof(salvor_string_header) + ((size_t)chars + 1) * 2);
  if (block == NULL) return NULL;
  block->manager = self;
  block->alloc_length = chars;
  block->refs = 1;
  return block;
}

static void SALVOR_H_THISCALL raw_free_block(salvor_string_manager *self, salvor_string_header *block) {
  (void)self;
  free(block);
}

/* On failure the old block stays valid and still belongs to the caller. The text length is kept as
   it was, and added room is not zeroed, unlike in raw_allocate. */
static salvor_string_header *SALVOR_H_THISCALL raw_reallocate(salvor_string_manager *self,
                                                              salvor_string_header *block, int32_t chars) {
  salvor_string_header *grown;
  (void)self;
  if (chars < 0) return NULL;
  grown = (salvor_string_header *)realloc(block, sizeof(salvor_string_header) + ((size_t)chars + 1) * 2);
  if (grown != NULL) grown->alloc_length = chars;
  return grown;
}

static salvor_string_header *SALVOR_H_THISCALL raw_nil_string(salvor_string_manager *self) {
  (void)self;
  return &raw_nil.header;
}

static salvor_string_manager *SALVOR_H_THISCALL raw_clone(salvor_string_manager *self) { return self; }

/* A string pointer addresses the text just past its header, so the header is one step back. Null
   must be ruled out first. */
static salvor_string_header *header_of(salvor_string text) { return (salvor_string_header *)text - 1; }

/* The caller owns the one reference and gives it back with raw_string_release. A negative length
   comes back from the manager as NULL, before memcpy could see it as a huge size. */
salvor_string raw_string_new(const salvor_char16 *chars, int32_t length) {
  salvor_string_header *block = raw_manager.ops->allocate(&raw_manager, length);
  salvor_string text;
  if (block == NULL) return NULL;
  text = (salvor_string)(block + 1);
  memcpy(text, chars, (size_t)length * 2);
  text[length] = 0;
  block->length = length;
  return text;
}

void raw_string_release(salvor_string text) {
  salvor_string_header *block = header_of(text);
  if (__atomic_load_n(&block->refs, __ATOMIC_ACQUIRE) < 0) return;
  /* Whoever takes the count from 1 to 0 frees the block, through the manager named in its header,
     so a string made by another manager returns to the heap it came from. */
  if (__atomic_sub_fetch(&block->refs, 1, __ATOMIC_ACQ_REL) == 0) block->manager->ops->free_block(block->manager, block);
}

/* Null counts as empty, while -1 reports a header that contradicts itself, such as length 5 with
   room for 3. */
int32_t raw_string_length(salvor_string text) {
  const salvor_string_header *block;
  if (text == NULL) return 0;
  block = header_of(text);
  if (block->length < 0 || block->length > block->alloc_length) return -1;
  return block->length;
}

int32_t raw_string_refs(salvor_string text) { return __atomic_load_n(&header_of(text)->refs, __ATOMIC_ACQUIRE); }

int32_t raw_bstr_length(salvor_bstr text) {
  uint32_t bytes;
  if (text == NULL) return 0;
  /* The byte count sits in the four bytes before the text: 10 there means 5 characters. memcpy
     reads it without assuming alignment. */
  memcpy(&bytes, (const char *)text - 4, sizeof bytes);
  return (int32_t)(bytes / 2);
}

/* Works for any record whose first field is its ops pointer. A result other than NULL goes back
   through raw_free_marshaled with the same record. */
void *raw_marshal(void *record) {
  const salvor_record_ops *ops = *(const salvor_record_ops *const *)record;
  void *plain = NULL;
  if (!ops->marshal(record, &plain)) return NULL;
  return plain;
}

void raw_free_marshaled(void *record, void *plain) {
  const salvor_record_ops *ops = *(const salvor_record_ops *const *)record;
  ops->free_marshaled(record, plain);
}

/* Pairs with the release store in raw_set_state: a thread that sees the new state also sees what
   was written before it was set. */
uint8_t raw_state(const salvor_query *query) { return __atomic_load_n(&query->flag, __ATOMIC_ACQUIRE); }

void raw_set_state(salvor_query *query, uint8_t state) { __atomic_store_n(&query->flag, state, __ATOMIC_RELEASE); }

/* The table of the records this host posts: the plug-in only copies them, so asking one
 * to marshal is refused. */
static uint8_t SALVOR_H_THISCALL raw_refuse_marshal(void *self, void **out) {
  (void)self;
  if (out != NULL) *out = NULL;
  return 0;
}
static uint8_t SALVOR_H_THISCALL raw_accept_free(void *self, void *plain) {
  (void)self;
  (void)plain;
  return 1;
}
static uint8_t SALVOR_H_THISCALL raw_refuse_unmarshal(void *self, const void *plain) {
  (void)self;
  (void)plain;
  return 0;
}
static const salvor_record_ops raw_record_ops = {raw_refuse_marshal, raw_accept_free, raw_refuse_unmarshal};

/* The path and data are borrowed: no reference is taken and nothing is copied, so both must
   outlive the record's use. */
void raw_init(salvor_sInit *record, salvor_string path, uint8_t *data, int32_t length) {
  memset(record, 0, sizeof *record);
  record->ops = &raw_record_ops;
  record->data.bytes = data;
  record->data.length = length;
  record->fname = path;
}

static void raw_base_id(salvor_sBaseID *record, const salvor_mBaseID *plain) {
  memset(record, 0, sizeof *record);
  record->ops = &raw_record_ops;
  record->id = plain->id;
  record->root_id = plain->root_id;
  record->sub_id = plain->sub_id;
  record->type = plain->type;
}

/* The own and parent parts each get zeroed and given a table by raw_base_id; objIDOps is a further
   table pointer, set separately. */
void raw_objid(salvor_sObjID *record, const salvor_mObjID *plain) {
  raw_base_id(&record->own, &plain->own);
  record->objIDOps = &raw_record_ops;
  raw_base_id(&record->parent, &plain->parent);
}

void raw_recover(salvor_sRecover *record, salvor_string folder, salvor_sObjID *objects, int32_t count, uint8_t *data,
                 int32_t length) {
  memset(record, 0, sizeof *record);
  record->ops = &raw_record_ops;
  record->fname = folder;
  record->objects.items = objects;
  record->objects.count = count;
  /* Capacity equals count because the caller's array is used in place, with no spare room to
     claim. */
  record->objects.capacity = count;
  record->data.bytes = data;
  record->data.length = length;
}
