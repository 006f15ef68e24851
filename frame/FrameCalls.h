// Operations the frame calls in the marking side, the document, the view and
// the application that are linked in from their own folders. Each is
// declared weak: while its owner is not linked the frame sees a null address
// (IsLinked) and leaves the call out.
#pragma once

#define KVT_FRAME_CALL __attribute__((weak))

// True when the weak function or member function p is linked in.
template <class T>
inline bool IsLinked(T p) {
    return p != nullptr;
}
