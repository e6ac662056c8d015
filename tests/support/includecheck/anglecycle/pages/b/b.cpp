#include "pages/b/b.h"

#include "pages/a/a.h"
