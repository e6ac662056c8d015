#include "pages/a/a.h"

#include <pages/b/b.h>
