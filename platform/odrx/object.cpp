// The destructor slots of the object model's two base classes. Every
// library that builds runtime objects carries its own copy, and with it the
// two classes' virtual tables, which refer to the runtime's operations.
#include "platform/odrx/OdRxObject.h"

VT_ODRX_DESTRUCTOR_DEFINITION(OdRxObject)
VT_ODRX_DESTRUCTOR_DEFINITION(OdRxModule)
