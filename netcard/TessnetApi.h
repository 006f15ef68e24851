// Export macro of libTessnet.so: the library is built with hidden visibility
// and only the classes marked with TESSNET_API are seen by its callers.
#pragma once

#define TESSNET_API __attribute__((visibility("default")))
