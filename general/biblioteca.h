// Functions of a library loaded at run time rather than linked (the workbook writer, the event
// sound): each pointer is set from the library's symbol of that name.
#pragma once

#include <QLibrary>

#include <type_traits>

// Sets `funcion` to the library's symbol `nombre`; false (and null) when it has none.
template <class F> bool ResolverFuncion(QLibrary& biblioteca, F& funcion, const char* nombre) {
    static_assert(std::is_pointer_v<F>, "a pointer to the function");
    funcion = reinterpret_cast<F>(biblioteca.resolve(nombre));
    return funcion != nullptr;
}
