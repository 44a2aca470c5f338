/*
 * What a host written in C needs beside salvor/records.h to talk to the plug-in: a
 * string manager of its own (the plug-in shares the host's strings and releases them
 * through it), a table for the records it posts, the records it builds, and the record
 * operations and state byte of the queries it is handed.
 */
#ifndef RAW_HOST_H
#define RAW_HOST_H

#include "salvor/records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A string of this host with one reference, or null when out of memory. */
salvor_string raw_string_new(const salvor_char16 *chars, int32_t length);
void raw_string_release(salvor_string text);
/* The length in the header in front of the characters; -1 for a header that makes no
 * sense (a length outside its room), 0 for null. */
int32_t raw_string_length(salvor_string text);
int32_t raw_string_refs(salvor_string text);
/* Characters of a BSTR (its byte length halved); 0 for null. */
int32_t raw_bstr_length(salvor_bstr text);

/* Slot 0 and slot 1 of a record the plug-in made: the plain structure, or null. */
void *raw_marshal(void *record);
void raw_free_marshaled(void *record, void *plain);

uint8_t raw_state(const salvor_query *query);
void raw_set_state(salvor_query *query, uint8_t state);

/* Records to post, built in place; `data` and the arrays stay the caller's. */
void raw_init(salvor_sInit *record, salvor_string path, uint8_t *data, int32_t length);
void raw_objid(salvor_sObjID *record, const salvor_mObjID *plain);
void raw_recover(salvor_sRecover *record, salvor_string folder, salvor_sObjID *objects, int32_t count, uint8_t *data,
                 int32_t length);

#ifdef __cplusplus
}
#endif

#endif
