// Owning pointers for the GLib objects the GTK backend holds: each frees its object the way
// GLib wants it freed when it goes out of scope, so no path through a function can leak one
// or free it twice.
//   GObjectPtr<WebKitWebView>  g_object_unref
//   GCharPtr                   g_free (texts GLib hands over)
//   GErrorPtr                  g_error_free
//   GBytesPtr                  g_bytes_unref
// Wrap a pointer the moment it is handed over: `GObjectPtr<GFile> file(g_file_new_for_path(p))`.
#pragma once

#include <glib-object.h>

#include <memory>

namespace eluvora::host {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer data) const { g_free(data); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<char, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Takes a reference of its own to an object someone else owns.
template <typename T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace eluvora::host
