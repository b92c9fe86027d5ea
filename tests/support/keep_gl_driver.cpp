// Sanitizer builds only. Mesa unloads its GL driver when the last context goes; the memory the
// driver still points at from its own globals then looks leaked (no frame of ours, an unknown
// module), and LeakSanitizer would fail every test that rendered. Keeping just that driver loaded
// leaves those blocks reachable; every other library is closed as usual, so every other leak still
// fails its test.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
        (std::strstr(map->l_name, "/dri/") || std::strstr(map->l_name, "libgallium"))) {
        return 0;
    }
    return next ? next(handle) : 0;
}
