/* The device driver interface of the station on Linux.
 *
 * A driver is a shared object that exports nine functions named by the
 * decimal digits "1" to "9"; a touch-screen driver also exports
 * "GetDataFromScrnKbd". The station finds them with dlsym by these names.
 * Plain C, so that a driver can be written in C or C++.
 *
 * Rules of the 64-bit interface:
 *  - A Boolean result counts as true when its low byte is not 0; the station
 *    reads Boolean results as 32-bit values and looks at the low byte only.
 *    Booleans passed to a driver are 0 or 1 in a 32-bit argument.
 *  - Every other result and every size is a 32-bit integer.
 *  - Device command 23 (dcModeChanged) carries the mode number itself in the
 *    data pointer argument (see POS_MODE_TO_DATA), with size 0.
 *  - Data that once were 32-bit pointers are pointers: the slip command
 *    (dcPrintSlip) gets an array of n pointers to NUL-terminated lines (NULL
 *    for an empty line), of size n * sizeof(void*).
 *  - The station calls every export on its GUI thread, one call at a time;
 *    command data stay valid only during the call. A driver may call the
 *    callback at any time and from any thread; a command that reaches the
 *    station while it is inside a device call is refused.
 *  - Text is Windows-1251.
 */
#ifndef POS_DRIVER_H
#define POS_DRIVER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The information record a driver returns from export "4" ---- */

#define POS_DEVICE_INFO_SIZE 184
#define POS_COMMAND_SET_BYTES 5
#define POS_DEVICE_NAME_SIZE 64
#define POS_KEY_LEGEND_SIZE 100

/* Flags: a keyboard device; no other bit is interpreted. */
#define dfKeyboard 0x20u

/* The name that marks the touch-screen driver. */
#define POS_TOUCH_SCREEN_NAME "TouchScreen"

#pragma pack(push, 1)
typedef struct TDeviceInfo {
  /* Device command codes 0..39 handled: code c is bit c % 8 of byte c / 8. */
  uint8_t CommandSet[POS_COMMAND_SET_BYTES];
  uint8_t Reserved[3];
  /* Non-zero: a mandatory device (its failures fail a device command; it is
     reopened, with no settings block, by the next command it handles). */
  uint32_t Mandatory;
  /* Size of the driver's settings block; 0 = none. */
  uint32_t SettingsSize;
  /* NUL-terminated within the field. */
  char DeviceName[POS_DEVICE_NAME_SIZE];
  uint32_t Flags;
  /* Key names of a keyboard device separated by single blanks, in the order
     quantity, payment, exit, delete, Enter, info, free discount, then the bank
     payment key(s); NUL-terminated when shorter than the field. */
  char KeyLegend[POS_KEY_LEGEND_SIZE];
} TDeviceInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TDeviceInfo) == POS_DEVICE_INFO_SIZE, "TDeviceInfo is 184 bytes");
static_assert(offsetof(TDeviceInfo, Mandatory) == 8, "Mandatory at 8");
static_assert(offsetof(TDeviceInfo, SettingsSize) == 12, "SettingsSize at 12");
static_assert(offsetof(TDeviceInfo, DeviceName) == 16, "DeviceName at 16");
static_assert(offsetof(TDeviceInfo, Flags) == 80, "Flags at 80");
static_assert(offsetof(TDeviceInfo, KeyLegend) == 84, "KeyLegend at 84");
#else
_Static_assert(sizeof(TDeviceInfo) == POS_DEVICE_INFO_SIZE, "TDeviceInfo is 184 bytes");
_Static_assert(offsetof(TDeviceInfo, Mandatory) == 8, "Mandatory at 8");
_Static_assert(offsetof(TDeviceInfo, SettingsSize) == 12, "SettingsSize at 12");
_Static_assert(offsetof(TDeviceInfo, DeviceName) == 16, "DeviceName at 16");
_Static_assert(offsetof(TDeviceInfo, Flags) == 80, "Flags at 80");
_Static_assert(offsetof(TDeviceInfo, KeyLegend) == 84, "KeyLegend at 84");
#endif

/* Marks or tests a code in a command set. */
#define POS_SET_COMMAND(set, c) ((set)[(c) / 8] |= (uint8_t)(1u << ((c) % 8)))
#define POS_HAS_COMMAND(set, c) (((c) < 40) && (((set)[(c) / 8] >> ((c) % 8)) & 1u))

/* ---- Device command codes 0..39 (codes without a name are never sent) ---- */

enum {
  dcOpenSession = 1,           /* TSessionHeader (192) */
  dcCloseSession = 2,          /* TSessionHeader (192); none (0) before every opening */
  dcRegisterCashier = 3,       /* TUserRecord (120) */
  dcUnregisterCashier = 4,     /* TUserRecord (120) */
  dcEntryQuantity = 5,         /* fixed-point (8) */
  dcEntryPrice = 6,            /* fixed-point (8) */
  dcEntrySum = 7,              /* fixed-point (8) */
  dcEntryName = 8,             /* goods name text (its length) */
  dcRegisterItem = 9,          /* TSaleItem (288) */
  dcRegisterDiscount = 11,     /* fixed-point (8) */
  dcDocumentDue = 12,          /* fixed-point (8) */
  dcRegisterPayment = 13,      /* TPayment (96) */
  dcCancelCheck = 15,          /* none (0) */
  dcCashIn = 17,               /* TCashRecord (32) */
  dcCashOut = 18,              /* TCashRecord (32) */
  dcAuthorizePayment = 20,     /* TPayment (96) */
  dcPaymentAvailable = 21,     /* TPayment (96) */
  dcReadRegisterStatus = 22,   /* TRegisterStatus (88), in and out */
  dcModeChanged = 23,          /* the mode number in the data pointer, size 0 */
  dcRefundPayment = 24,        /* two TPayment records (192) */
  dcXReport = 25,              /* none (0) */
  dcRegisterReturnItem = 26,   /* TSaleItem (288) */
  dcRegisterReturnPayment = 27,/* TPayment (96) */
  dcRegisterAnnulItem = 28,    /* TSaleItem (288) */
  dcRegisterAnnulPayment = 29, /* TPayment (96) */
  dcPrintSlip = 30,            /* n pointers to lines, NULL = empty line (n * sizeof(void*)) */
  dcContinueSession = 31,      /* TSessionHeader (192) */
  dcShowText = 32,             /* text (its length); length 0 clears */
  dcItemEntered = 33,          /* TSaleItem (288) */
  dcItemCancelled = 34,        /* TSaleItem (288) */
  dcShowTotal = 35,            /* fixed-point (8): the amount due */
  dcCheckClosing = 36,         /* none (0); the result is ignored */
  dcCheckAborted = 37          /* none (0) */
};
#define POS_DEVICE_COMMAND_COUNT 40

/* The mode number of dcModeChanged travels in the data pointer. */
#define POS_MODE_TO_DATA(mode) ((void*)(intptr_t)(int32_t)(mode))
#define POS_DATA_TO_MODE(data) ((int32_t)(intptr_t)(data))

/* ---- Procedure types ---- */

/* The station's command entry: station command code, text (may be NULL),
   text length (0 = no text). The result is the station's answer. */
typedef bool (*TDeviceCallback)(uint8_t code, const char* text, int32_t length);

/* "GetDataFromScrnKbd": owner is the program's active top-level window (a
   QWidget*, may be NULL); buffer is 256 bytes owned by the station; the result
   points to the NUL-terminated typed text (usually the buffer), read by the
   station at once and to at most maxLength bytes; NULL counts as empty. */
typedef const char* (*TScreenKeyboardProc)(void* owner, char* buffer, int32_t maxLength, int32_t masked,
                                           const char* prompt);
#define POS_SCREEN_KEYBOARD_NAME "GetDataFromScrnKbd"
#define POS_SCREEN_KEYBOARD_BUFFER 256
#define POS_SCREEN_KEYBOARD_MAX 255

/* The nine exports as the station calls them (Boolean = low byte). */
typedef uint32_t (*TDrvOpen)(const void* settings);             /* "1": NULL when there are no settings */
typedef void (*TDrvClose)(void);                                /* "2" */
typedef uint32_t (*TDrvCheck)(void);                            /* "3" */
typedef int32_t (*TDrvGetInfo)(TDeviceInfo* info, int32_t size); /* "4": must return 184 */
typedef uint32_t (*TDrvExecute)(int32_t command, const void* data, int32_t size); /* "5": code in the low byte */
typedef void (*TDrvSetCallback)(TDeviceCallback callback);      /* "6" */
typedef uint32_t (*TDrvSetup)(void* settings, int32_t size);    /* "7": True = changed, to be stored */
typedef uint32_t (*TDrvGetDefaultSettings)(void* settings, int32_t size); /* "8" */
typedef void (*TDrvSetScreenKeyboard)(TScreenKeyboardProc proc); /* "9": NULL = none */

/* ---- Giving a C function an export name made of digits ---- */

/* POS_EXPORT_NAME(n) is the assembler name "n" of a declaration: GNU as needs
   the quoted form of such a symbol, clang's assembler quotes it itself.
   GCC may split a function body into a hot and a cold part named after the
   symbol, which a quoted name does not survive; so a driver defines its
   exports under ordinary C names and gives each its digit name as an alias,
   after the definition in the same file:
     static uint32_t DrvOpen(const void* settings) { ... }     (C)
     extern "C" uint32_t DrvOpen(const void* settings) { ... } (C++)
     POS_EXPORT_AS(1, DrvOpen);
   In C++ the alias must stand inside extern "C" or follow a C-linkage
   function, since the alias names the function's symbol. */
#if defined(__clang__)
#define POS_EXPORT_NAME(n) __asm__(#n)
#else
#define POS_EXPORT_NAME(n) __asm__("\"" #n "\"")
#endif
#define POS_EXPORT __attribute__((visibility("default")))
#define POS_EXPORT_AS(n, fn) \
  extern __typeof__(fn) pos_export_##n POS_EXPORT_NAME(n) __attribute__((alias(#fn), visibility("default")))

/* The nine entry points of a driver whose functions share one prefix
   (prefix##Open .. prefix##SetScreenKeyboard): POS_DECLARE_DRIVER declares
   them with C linkage before their definitions, POS_EXPORT_DRIVER gives
   them the names "1" to "9" after them. */
#ifdef __cplusplus
#define POS_DRIVER_LINKAGE extern "C"
#else
#define POS_DRIVER_LINKAGE extern
#endif
#define POS_DECLARE_DRIVER(p)                                                       \
  POS_DRIVER_LINKAGE uint32_t p##Open(const void* settings);                        \
  POS_DRIVER_LINKAGE void p##Close(void);                                           \
  POS_DRIVER_LINKAGE uint32_t p##Check(void);                                       \
  POS_DRIVER_LINKAGE int32_t p##GetInfo(TDeviceInfo* info, int32_t size);           \
  POS_DRIVER_LINKAGE uint32_t p##Execute(int32_t command, const void* data, int32_t size); \
  POS_DRIVER_LINKAGE void p##SetCallback(TDeviceCallback callback);                 \
  POS_DRIVER_LINKAGE uint32_t p##Setup(void* settings, int32_t size);               \
  POS_DRIVER_LINKAGE uint32_t p##GetDefaultSettings(void* settings, int32_t size);  \
  POS_DRIVER_LINKAGE void p##SetScreenKeyboard(TScreenKeyboardProc proc)
#define POS_EXPORT_DRIVER(p)                 \
  POS_EXPORT_AS(1, p##Open);                 \
  POS_EXPORT_AS(2, p##Close);                \
  POS_EXPORT_AS(3, p##Check);                \
  POS_EXPORT_AS(4, p##GetInfo);              \
  POS_EXPORT_AS(5, p##Execute);              \
  POS_EXPORT_AS(6, p##SetCallback);          \
  POS_EXPORT_AS(7, p##Setup);                \
  POS_EXPORT_AS(8, p##GetDefaultSettings);   \
  POS_EXPORT_AS(9, p##SetScreenKeyboard)

/* ---- The key hook offered by the program ---- */

/* A keyboard driver registers a hook that gets every key press of the
   program as a Windows virtual-key code, with the typed character in
   Windows-1251 (0 when the key types none). A non-zero result consumes the
   key: no widget sees it. Hooks are called on the GUI thread, in the order of
   registration; the first that consumes the key ends the round. */
typedef int32_t (*TKeyHookProc)(void* context, int32_t virtualKey, int32_t keyChar);

/* Exported by the program: add (add != 0) or remove (add == 0) a hook with
   its context. A driver finds it with dlsym(RTLD_DEFAULT, POS_KEY_HOOK_NAME)
   and removes its hook before it closes or is unloaded. */
typedef void (*TRegisterKeyHookProc)(TKeyHookProc hook, void* context, int32_t add);
#define POS_KEY_HOOK_NAME "PosRegisterKeyHook"

/* Exported by the program: one key press (a Windows virtual-key code)
   delivered to the focused window, past the key hooks, from any thread; it
   returns once the GUI thread has delivered it. Found with
   dlsym(RTLD_DEFAULT, POS_PRESS_KEY_NAME). */
typedef void (*TPressKeyProc)(int32_t virtualKey);
#define POS_PRESS_KEY_NAME "PosPressKey"

/* Windows virtual-key codes the station's drivers use. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_DELETE 0x2E
#define VK_F1 0x70

#ifdef __cplusplus
}
#endif

#endif /* POS_DRIVER_H */
