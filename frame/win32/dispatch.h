// Late-bound calls of the four interfaces. Names come from a table of each interface,
// generated from the IDL and matched as the type library matches them. A call whose member,
// flags and arguments have the declared types (or narrower integers, which widen without
// loss) goes straight to the method through the vtable; every other call goes to the type
// library's own Invoke, which coerces, reads arguments by reference and by name, and reports
// argument errors. On the way, byte buffers get a bound where the type library alone would
// let a caller's count run past a one-byte value, and a script's variables and arrays of
// VARIANT become the forms the type library takes. A parameter block that cannot be true is
// refused before anything in it is read.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include "frame/win32/module.h"
#include "tarnix_h.h"

namespace tarnix::frame {

// IDispatch::GetIDsOfNames of the interface (riid already checked).
HRESULT DispatchNames(Described which, LPOLESTR* names, UINT count, DISPID* ids);

// IDispatch::Invoke of the interface on self, the object's pointer of that interface.
HRESULT DispatchInvoke(Described which, IDispatch* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, UINT* arg_error);

}  // namespace tarnix::frame
