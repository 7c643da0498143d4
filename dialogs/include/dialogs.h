/* File-open, file-save and folder dialogs for C callers.
 *
 * The caller fills a parameter block it owns and passes its address. Texts
 * are NUL-terminated UTF-16 (char16_t). A chosen path comes back in `path`,
 * allocated by the library: free it with dlg_FreeMemory. The functions
 * return 1 when the dialog ran (then `result` tells what happened) and 0 on
 * an error. Call them from one thread: the first dialog fixes the thread
 * that the toolkit runs on. */
#ifndef DIALOGS_H
#define DIALOGS_H

/* The library's version; the build reads its own version from these lines. */
#define DLG_VERSION_MAJOR 1
#define DLG_VERSION_MINOR 0
#define DLG_VERSION_PATCH 0

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* One entry of the type list; the list ends at the first pair with a NULL
 * member. `spec` holds patterns separated by ';', such as "*.png;*.jpg". */
typedef struct dlg_filter_pair_t {
  const char16_t* name;
  const char16_t* spec;
} dlg_filter_pair_t;

/* Values of `result`. */
#define DLG_RESULT_PATH 1      /* a path was delivered */
#define DLG_RESULT_CANCELLED 2 /* the dialog was not confirmed */
#define DLG_RESULT_NO_PATH 3   /* folder picker: confirmed, no path delivered */

/* Codes of the library's last error, which each function but
 * dlg_SetLastError sets (nothing reads it back; dlg_SetLastError returns the
 * code it is given). */
#define DLG_ERROR_NONE 0
#define DLG_ERROR_NO_MEMORY 1  /* dlg_AllocateMemory refused or could not allocate */
#define DLG_ERROR_NO_BLOCK 2   /* the parameter block is NULL */
#define DLG_ERROR_BLOCK_SIZE 3 /* `size` is not DLG_PARAMS_SIZE or DLG_SAVE_PARAMS_SIZE */
#define DLG_ERROR_UNEXPECTED (-1)

/* Values of `name_form`; any other value gives the file-system path. */
#define DLG_NAME_PATH 0
#define DLG_NAME_PARSING 1
#define DLG_NAME_URL 3

typedef struct dlg_params_t {
  void* owner;                      /* in: X11 window id of the owner, or NULL */
  int result;                       /* out: DLG_RESULT_* */
  char16_t* path;                   /* out: the chosen path (dlg_FreeMemory) */
  int name_form;                    /* in: DLG_NAME_* */
  const char16_t* folder;           /* in, optional: the starting folder */
  const dlg_filter_pair_t* filters; /* in, optional: the type list */
  unsigned int filter_index;        /* in: 1-based type shown first; 0 none */
  unsigned int size;                /* in: DLG_PARAMS_SIZE */
} dlg_params_t;

typedef struct dlg_save_params_t {
  void* owner;
  int result;
  char16_t* path;
  int name_form;
  const char16_t* folder;
  const dlg_filter_pair_t* filters;
  unsigned int filter_index;
  unsigned int size;                   /* in: DLG_SAVE_PARAMS_SIZE */
  const char16_t* combo_label;         /* in: label of the combo box */
  const char16_t* const* combo_items;  /* in: NULL-terminated, at most 100 read */
  int combo_index;                     /* in: item preselected; out: item chosen or -1 */
} dlg_save_params_t;

#define DLG_PARAMS_SIZE ((unsigned int)sizeof(dlg_params_t))
#define DLG_SAVE_PARAMS_SIZE ((unsigned int)sizeof(dlg_save_params_t))

/* Keeps the thread in the COM apartment until dlg_Uninitialize; optional. */
int dlg_Initialize(uint32_t unused);
void dlg_Uninitialize(void);
int dlg_SetLastError(int code);
/* count * size bytes; NULL for a negative argument or more than 2^31 - 1. */
void* dlg_AllocateMemory(int count, int size);
void dlg_FreeMemory(void* memory);
int dlg_OpenDirectory(dlg_params_t* params);
int dlg_SaveFile(dlg_save_params_t* params);
int dlg_OpenFile(dlg_params_t* params);

#ifdef __cplusplus
}
#endif

#endif
