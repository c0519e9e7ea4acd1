/* Textsub: replaces every occurrence of a text inside a caller's buffer, in place.
   Used to fill label templates placeholder by placeholder. Keeps no state. */
#ifndef TEXTSUB_TEXTSUB_H
#define TEXTSUB_TEXTSUB_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TEXTSUB_API __declspec(dllexport)
#else
#define TEXTSUB_API __attribute__((visibility("default")))
#endif

/* Replaces each occurrence of find in text by replacement, scanning left to right and
   resuming right behind each inserted replacement, then copies the result with its
   terminator back over text. A null or empty find changes nothing; a null replacement
   counts as empty. The caller's buffer must hold the result: there is no size argument. */
TEXTSUB_API void ReplaceStr(char* text, const char* find, const char* replacement);

#ifdef __cplusplus
}
#endif

#endif
