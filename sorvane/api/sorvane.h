/*
 * sorvane: JSON documents behind a flat C interface (C11 and C++).
 *
 * Every function but the four last-error functions and sorvane_uninit first
 * clears the last error, then stores a code from the table of
 * sorvane_get_error_message when it fails and returns NULL, 0, the caller's
 * default or nothing. Texts are NUL-terminated UTF-8 (file names of the plain
 * load and save functions: the system's narrow encoding; of the w functions:
 * UTF-16). Returned text buffers belong to the library until sorvane_free,
 * sorvane_uninit or unloading; the name of sorvane_node_get_name is never
 * freed. Calls must not overlap in time (no locks inside).
 *
 * The declarations below are the exported interface in its fixed order; the
 * build reads the names from this file, so nothing else lists them.
 */
#ifndef SORVANE_H
#define SORVANE_H

/* The library's version; the build reads its own version from these lines. */
#define SORVANE_VERSION_MAJOR 1
#define SORVANE_VERSION_MINOR 0
#define SORVANE_VERSION_PATCH 0

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(SORVANE_BUILDING)
#define SORVANE_API __attribute__((visibility("default")))
#else
#define SORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A node of a document; a handle, never dereferenced by the caller. */
typedef struct sorvane_node sorvane_node;

/* Codes of the last error; sorvane_get_error_message gives the text of each
 * (and SORVANE_ERROR_UNKNOWN's for any other code). */
enum {
  SORVANE_ERROR_NONE = 0,
  SORVANE_ERROR_BAD_ALLOC = 1,
  SORVANE_ERROR_NULL_NODE = 2,
  SORVANE_ERROR_NO_SUCH_ROOT = 3,
  SORVANE_ERROR_BAD_PARAMETER = 4,
  SORVANE_ERROR_BAD_NAME = 5,
  SORVANE_ERROR_NAME_TOO_LONG = 6,
  SORVANE_ERROR_NO_SUCH_BUFFER = 7,
  SORVANE_ERROR_NO_MORE_NODES = 8,
  SORVANE_ERROR_NO_PARENT = 9,
  SORVANE_ERROR_NO_NAME = 10,
  SORVANE_ERROR_INDEX_OUT_OF_RANGE = 11,
  SORVANE_ERROR_PATH = 12,
  SORVANE_ERROR_LOAD = 13,
  SORVANE_ERROR_UNKNOWN = -1
};

/* Encoding numbers of the save functions (other values save UTF-8). */
enum {
  SORVANE_ENCODING_ANSI = 0, /* written as UTF-8 */
  SORVANE_ENCODING_UTF8 = 1,
  SORVANE_ENCODING_UTF7 = 2,
  SORVANE_ENCODING_UTF16LE = 3,
  SORVANE_ENCODING_UTF16BE = 4
};

/* Library, errors, documents and buffers. */
SORVANE_API int sorvane_init(void);
SORVANE_API void sorvane_uninit(void);
SORVANE_API int sorvane_last_error(void);
SORVANE_API int sorvane_set_last_error(int code);
SORVANE_API sorvane_node* sorvane_create_root(void);
SORVANE_API void sorvane_destroy(sorvane_node* root);
SORVANE_API unsigned char* sorvane_alloc(uint32_t count, uint32_t size);
SORVANE_API void sorvane_free(void* buffer);

/* Loading and saving; compact counts only when it is 1. */
SORVANE_API sorvane_node* sorvane_load(const char* path);
SORVANE_API sorvane_node* sorvane_wload(const char16_t* path);
SORVANE_API sorvane_node* sorvane_load_2(const char* path);
SORVANE_API sorvane_node* sorvane_load_bin(const char* path);
SORVANE_API sorvane_node* sorvane_wload_bin(const char16_t* path);
SORVANE_API sorvane_node* sorvane_load_bin_2(const char* path);
SORVANE_API void sorvane_save(const sorvane_node* node, const char* path, int encoding, int compact);
SORVANE_API void sorvane_wsave(const sorvane_node* node, const char16_t* path, int encoding, int compact);
SORVANE_API void sorvane_save_2(const sorvane_node* node, const char* path, int encoding, int compact);
SORVANE_API void sorvane_save_bin(const sorvane_node* node, const char* path);
SORVANE_API void sorvane_wsave_bin(const sorvane_node* node, const char16_t* path);
SORVANE_API void sorvane_save_bin_2(const sorvane_node* node, const char* path);

/* Setters return the node; string values are stored as given (escaped JSON
 * text), the e-variants escape a plain text. Flags count only when 1. */
SORVANE_API sorvane_node* sorvane_node_set_null(sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_set_integer(sorvane_node* node, int64_t value, int hex);
SORVANE_API sorvane_node* sorvane_node_set_real(sorvane_node* node, double value);
SORVANE_API sorvane_node* sorvane_node_set_boolean(sorvane_node* node, int value);
SORVANE_API sorvane_node* sorvane_node_set_string(sorvane_node* node, const char* value);
SORVANE_API sorvane_node* sorvane_node_set_node(sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_set_array(sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_set_estring(sorvane_node* node, const char* value);

/* Adders append a named child and return it (names: at most 250 bytes). */
SORVANE_API sorvane_node* sorvane_node_add_null(sorvane_node* parent, const char* name);
SORVANE_API sorvane_node* sorvane_node_add_integer(sorvane_node* parent, const char* name, int64_t value, int hex);
SORVANE_API sorvane_node* sorvane_node_add_real(sorvane_node* parent, const char* name, double value);
SORVANE_API sorvane_node* sorvane_node_add_boolean(sorvane_node* parent, const char* name, int value);
SORVANE_API sorvane_node* sorvane_node_add_string(sorvane_node* parent, const char* name, const char* value);
SORVANE_API sorvane_node* sorvane_node_add_node(sorvane_node* parent, const char* name);
SORVANE_API sorvane_node* sorvane_node_add_array(sorvane_node* parent, const char* name);
SORVANE_API sorvane_node* sorvane_node_add_estring(sorvane_node* parent, const char* name, const char* value);

/* Getters answer the default for a node of another kind. The string getters
 * return a new buffer (also stored through text) for sorvane_free. */
SORVANE_API int64_t sorvane_node_get_integer(const sorvane_node* node, int64_t def);
SORVANE_API double sorvane_node_get_real(const sorvane_node* node, double def);
SORVANE_API int sorvane_node_get_boolean(const sorvane_node* node, int def);
SORVANE_API char* sorvane_node_get_string(const sorvane_node* node, char** text, const char* def);
SORVANE_API char* sorvane_node_get_estring(const sorvane_node* node, char** text, const char* def);

/* Navigation. */
SORVANE_API const sorvane_node* sorvane_const_node_first_child(const sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_first_child(sorvane_node* node);
SORVANE_API const sorvane_node* sorvane_const_node_first_sibling(const sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_first_sibling(sorvane_node* node);
SORVANE_API const sorvane_node* sorvane_const_node_next_sibling(const sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_next_sibling(sorvane_node* node);
SORVANE_API const sorvane_node* sorvane_const_node_parent(const sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_parent(sorvane_node* node);
SORVANE_API const sorvane_node* sorvane_const_node_root(const sorvane_node* node);
SORVANE_API sorvane_node* sorvane_node_root(sorvane_node* node);

/* Names, lookup and structure. */
SORVANE_API const char* sorvane_node_get_name(const sorvane_node* node);
SORVANE_API void sorvane_node_set_name(sorvane_node* node, const char* name);
SORVANE_API const sorvane_node* sorvane_const_node_get_child(const sorvane_node* node, const char* name);
SORVANE_API sorvane_node* sorvane_node_get_child(sorvane_node* node, const char* name);
SORVANE_API int sorvane_node_child_exists(const sorvane_node* node, const char* name);
SORVANE_API void sorvane_node_erase_child(sorvane_node* node, sorvane_node* child);
SORVANE_API void sorvane_node_erase(sorvane_node* node);
SORVANE_API uint32_t sorvane_node_size(const sorvane_node* node);
SORVANE_API const sorvane_node* sorvane_const_node_at(const sorvane_node* node, uint32_t index);
SORVANE_API sorvane_node* sorvane_node_at(sorvane_node* node, uint32_t index);

/* Message texts: constant, never freed. */
SORVANE_API const char* sorvane_get_error_message(int code);
SORVANE_API const char* sorvane_get_last_error_message(void);

/* Paths ("a/[0]/b", "@", "..", "[+]"); create counts only when 1. */
SORVANE_API const sorvane_node* sorvane_const_node_xpath(const sorvane_node* node, const char* path);
SORVANE_API sorvane_node* sorvane_node_xpath(sorvane_node* node, const char* path, int create);
SORVANE_API const sorvane_node* sorvane_const_node_try_xpath(const sorvane_node* node, const char* path);
SORVANE_API sorvane_node* sorvane_node_try_xpath(sorvane_node* node, const char* path, int create);

/* Kind and place tests: 1 or 0. */
SORVANE_API int sorvane_node_has_parent(const sorvane_node* node);
SORVANE_API int sorvane_node_is_null(const sorvane_node* node);
SORVANE_API int sorvane_node_is_integer(const sorvane_node* node);
SORVANE_API int sorvane_node_is_real(const sorvane_node* node);
SORVANE_API int sorvane_node_is_boolean(const sorvane_node* node);
SORVANE_API int sorvane_node_is_string(const sorvane_node* node);
SORVANE_API int sorvane_node_is_node(const sorvane_node* node);
SORVANE_API int sorvane_node_is_array(const sorvane_node* node);
SORVANE_API int sorvane_node_is_array_item(const sorvane_node* node);
SORVANE_API int sorvane_node_is_number(const sorvane_node* node);
SORVANE_API int sorvane_node_is_root(const sorvane_node* node);
SORVANE_API int sorvane_node_has_child(const sorvane_node* node);
SORVANE_API int sorvane_node_is_hex(const sorvane_node* node);

/* Escaping: 1 and a new buffer through text, or 0 (also for an empty result). */
SORVANE_API int sorvane_escape_str(const char* plain, char** text);
SORVANE_API int sorvane_unescape_str(const char* escaped, char** text);

#ifdef __cplusplus
}
#endif

#endif /* SORVANE_H */
