/*
 * Writes and reads one journal line: the fields in a fixed order, joined by `|`, with `\`, `|`,
 * tab, CR and LF escaped, and a CRC-32 of everything before the last `|` closing the line in 8
 * lowercase hex digits. FormatearLinea builds that text from a TLineaDiario. LeerLinea checks the
 * checksum first, then splits and unescapes the fields and checks the data of each known kind.
 * LeerLineas walks a buffer line by line, counts the lines it cannot read and tells where the last
 * whole line ended. A line of an unknown kind or format keeps its data fields raw in `resto`, so
 * writing it again gives back the same fields.
 */
#include "storage/diario_linea.h"

#include <array>
#include <limits>

namespace {

// Each entry is the remainder of one byte value after eight shift-and-xor steps, built at compile
// time so Crc32 needs one lookup per byte.
constexpr std::array<quint32, 256> TablaCrc() {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<quint32, 256> kTablaCrc = TablaCrc();

// `|` is escaped so Campos splits only at real separators, tab because it separates the file names
// in field 5, and CR and LF so that no field can end a line.
void Escapar(QByteArray& d, QByteArrayView campo) {
    for (char c : campo) {
        switch (c) {
        case '\\':
            d += "\\\\";
            break;
        case '|':
            d += "\\|";
            break;
        case '\t':
            d += "\\t";
            break;
        case '\r':
            d += "\\r";
            break;
        case '\n':
            d += "\\n";
            break;
        default:
            d += c;
        }
    }
}

// Nothing when an escape is not one of the five.
std::optional<QByteArray> Desescapar(QByteArrayView campo) {
    QByteArray d;
    d.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const char c = campo[i];
        if (c != '\\') {
            d += c;
            continue;
        }
        // A backslash at the very end of a field has nothing to escape, so the whole field is
        // refused.
        if (++i == campo.size()) return std::nullopt;
        switch (campo[i]) {
        case '\\':
            d += '\\';
            break;
        case '|':
            d += '|';
            break;
        case 't':
            d += '\t';
            break;
        case 'r':
            d += '\r';
            break;
        case 'n':
            d += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return d;
}

// The fields as written, split at every `|` that no backslash escapes.
QList<QByteArrayView> Campos(QByteArrayView linea) {
    QList<QByteArrayView> campos;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        // The escaped character is stepped over, so `\|` never splits a field; the escapes
        // themselves are undone later, by Desescapar.
        if (linea[i] == '\\') {
            ++i;
        } else if (linea[i] == '|') {
            campos.append(linea.sliced(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    campos.append(linea.sliced(inicio));
    return campos;
}

std::optional<qint64> Entero(QByteArrayView v) {
    // A signed 64-bit number has at most 19 digits and a sign, hence the limit of 20 characters.
    if (v.isEmpty() || v.size() > 20) return std::nullopt;
    qsizetype i = v[0] == '-' ? 1 : 0;
    if (i == v.size()) return std::nullopt;
    for (qsizetype k = i; k < v.size(); ++k)
        if (v[k] < '0' || v[k] > '9') return std::nullopt;
    // Digits only: what does not fit in 64 bits is no number of ours.
    bool ok = false;
    // The characters are all digits here, so `ok` is false only on overflow:
    // "99999999999999999999" gives nothing.
    const qint64 n = QByteArray(v.data(), v.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<int> Posicion(QByteArrayView v) {
    const auto n = Entero(v);
    if (!n || *n < 0 || *n > 1000000) return std::nullopt;
    return int(*n);
}

bool EsHex(QByteArrayView v) {
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

// The register starts at all ones and is inverted at the end; each byte takes a table entry chosen
// by the low byte of the register xored with it.
quint32 Crc32(QByteArrayView bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = kTablaCrc[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray NombreDeFila(const QByteArray& equipo, qint64 secuencia, int posicion) {
    return equipo + ':' + QByteArray::number(secuencia) + ':' + QByteArray::number(posicion);
}

QByteArray TLineaDiario::NombreDeFila(int posicion) const {
    return ::NombreDeFila(equipo, secuencia, posicion);
}

bool TLineaDiario::Conocida() const {
    return formato == kFormatoDiario &&
           (tipo == "base" || tipo == "celdas" || tipo == "marcas" || tipo == "mover" ||
            tipo == "version" || tipo == "lista" || tipo == "usuario");
}

QByteArray FormatearLinea(const TLineaDiario& l) {
    QByteArray d;
    d.reserve(160 + l.bytes.size() + l.celdas.size() * 48);
    auto campo = [&d](QByteArrayView v) {
        Escapar(d, v);
        d += '|';
    };
    auto numero = [&d](qint64 n) {
        d += QByteArray::number(n);
        d += '|';
    };
    numero(l.formato);
    campo(l.tipo);
    campo(l.equipo);
    numero(l.secuencia);
    numero(l.reloj);
    // Each name is escaped on its own and the tabs between them stay raw, so LeerLinea can split
    // field 5 at tabs before it unescapes.
    for (qsizetype i = 0; i < l.archivos.size(); ++i) {
        if (i) d += '\t';
        Escapar(d, l.archivos[i]);
    }
    d += '|';
    campo(l.huella);
    // The origin is one raw character; LeerLinea reads 'u', 'f' and 'd' and refuses any other in
    // the current format.
    d += char(l.origen);
    d += '|';
    if (!l.Conocida()) {
        for (const QByteArray& r : l.resto)
            campo(r);
    } else if (l.tipo == "base" || l.tipo == "lista" || l.tipo == "usuario") {
        campo(l.bytes);
    } else if (l.tipo == "celdas") {
        for (const TLugarCelda& c : l.celdas) {
            campo(c.fila);
            campo(c.nueva ? "n" : "");
            numero(c.columna);
            campo(c.antes);
            campo(c.despues);
        }
    } else if (l.tipo == "marcas") {
        for (const TLugarMarca& m : l.marcas) {
            numero(m.posicion);
            numero(m.antes);
            numero(m.despues);
        }
    } else if (l.tipo == "mover") {
        campo(l.movida);
        campo(l.otra);
        campo(l.lado);
        numero(l.desde);
        numero(l.hacia);
    } else if (l.tipo == "version") {
        for (const auto& [equipo, secuencia] : l.reflejadas)
            campo(equipo + '=' + QByteArray::number(secuencia));
    }
    // The checksum covers every byte before its own separator.
    d.chop(1);
    const quint32 crc = Crc32(d);
    d += '|';
    d += QByteArray::number(crc, 16).rightJustified(8, '0');
    d += '\n';
    return d;
}

std::optional<TLineaDiario> LeerLinea(QByteArrayView linea) {
    const qsizetype barra = linea.lastIndexOf('|');
    // The checksum is always the last 8 characters, so the last `|` is found without splitting the
    // fields first.
    if (barra < 0 || linea.size() - barra - 1 != 8) return std::nullopt;
    const QByteArrayView suma = linea.sliced(barra + 1);
    bool ok = false;
    const quint32 crc = QByteArray(suma.data(), suma.size()).toUInt(&ok, 16);
    // EsHex also refuses the capital letters, signs or spaces that toUInt might accept, so the sum
    // must be written the way FormatearLinea writes it.
    if (!ok || !EsHex(suma) || crc != Crc32(linea.first(barra))) return std::nullopt;

    const QList<QByteArrayView> c = Campos(linea.first(barra));
    // The eight fixed fields are formato, tipo, equipo, secuencia, reloj, archivos, huella and
    // origen; the data fields come after them.
    if (c.size() < 8) return std::nullopt;
    TLineaDiario l;
    QList<QByteArray> valores;
    for (qsizetype i = 0; i < c.size(); ++i) {
        // Field 5 stays escaped here: unescaping first would make a `\t` inside a name look like a
        // separator.
        if (i == 5) {
            valores.append(QByteArray()); // the files, split below
            continue;
        }
        auto v = Desescapar(c[i]);
        if (!v) return std::nullopt;
        valores.append(std::move(*v));
    }
    const auto formato = Entero(valores[0]);
    const auto secuencia = Entero(valores[3]);
    const auto reloj = Entero(valores[4]);
    // Sequence numbers start at 1; the format must lie between 0 and 1000000 so that it fits in an
    // int.
    if (!formato || *formato < 0 || *formato > 1000000 || !secuencia || !reloj || *secuencia < 1)
        return std::nullopt;
    l.formato = int(*formato);
    l.tipo = valores[1];
    l.equipo = valores[2];
    l.secuencia = *secuencia;
    l.reloj = *reloj;
    if (!c[5].isEmpty())
        for (QByteArrayView a : QByteArray(c[5].data(), c[5].size()).split('\t')) {
            auto v = Desescapar(a);
            if (!v) return std::nullopt;
            l.archivos.append(std::move(*v));
        }
    l.huella = valores[6];
    if (valores[7].size() != 1) return std::nullopt;
    switch (valores[7][0]) {
    case 'u':
        l.origen = TLineaDiario::Origen::Usuario;
        break;
    case 'f':
        l.origen = TLineaDiario::Origen::Fuera;
        break;
    case 'd':
        l.origen = TLineaDiario::Origen::Deshacer;
        break;
    default:
        // In another format an unknown origin is accepted and `origen` keeps its default value, so
        // the line can still be kept.
        if (l.formato == kFormatoDiario) return std::nullopt;
    }
    const QList<QByteArray> datos = valores.mid(8);
    if (!l.Conocida()) {
        // Kept as it came, so a later version's line is never lost or changed here.
        l.resto = datos;
        return l;
    }
    if (l.tipo == "base" || l.tipo == "lista" || l.tipo == "usuario") {
        if (datos.size() != 1) return std::nullopt;
        l.bytes = datos[0];
    } else if (l.tipo == "celdas") {
        // Each cell takes five fields: fila, "n" or empty for `nueva`, columna, antes and despues.
        if (datos.isEmpty() || datos.size() % 5 != 0) return std::nullopt;
        for (qsizetype i = 0; i < datos.size(); i += 5) {
            TLugarCelda lugar;
            lugar.fila = datos[i];
            const auto columna = Posicion(datos[i + 2]);
            if (lugar.fila.isEmpty() || !columna ||
                (datos[i + 1] != "n" && !datos[i + 1].isEmpty()))
                return std::nullopt;
            lugar.nueva = datos[i + 1] == "n";
            lugar.columna = *columna;
            lugar.antes = datos[i + 3];
            lugar.despues = datos[i + 4];
            l.celdas.append(std::move(lugar));
        }
    } else if (l.tipo == "marcas") {
        if (datos.isEmpty() || datos.size() % 3 != 0) return std::nullopt;
        for (qsizetype i = 0; i < datos.size(); i += 3) {
            const auto p = Posicion(datos[i]);
            const auto antes = Entero(datos[i + 1]);
            const auto despues = Entero(datos[i + 2]);
            auto marca = [](const std::optional<qint64>& m) {
                return m && *m >= std::numeric_limits<qint32>::min() &&
                       *m <= std::numeric_limits<qint32>::max();
            };
            if (!p || !marca(antes) || !marca(despues)) return std::nullopt;
            l.marcas.append({*p, qint32(*antes), qint32(*despues)});
        }
    } else if (l.tipo == "mover") {
        if (datos.size() != 5) return std::nullopt;
        const auto desde = Posicion(datos[3]);
        const auto hacia = Posicion(datos[4]);
        if (!desde || !hacia || (datos[2] != "abajo" && datos[2] != "arriba")) return std::nullopt;
        l.movida = datos[0];
        l.otra = datos[1];
        l.lado = datos[2];
        l.desde = *desde;
        l.hacia = *hacia;
    } else if (l.tipo == "version") {
        for (const QByteArray& d : datos) {
            const qsizetype igual = d.lastIndexOf('=');
            // The last '=' splits each field, so "a=b=7" gives computer "a=b" and sequence 7.
            // Because `igual > 0` is required, a field with an empty computer part is refused.
            const auto s = igual > 0 ? Entero(QByteArrayView(d).sliced(igual + 1)) : std::nullopt;
            if (!s) return std::nullopt;
            l.reflejadas.append({d.left(igual), *s});
        }
    }
    return l;
}

QList<TLineaDiario> LeerLineas(QByteArrayView bytes, qsizetype* completo, int* malas) {
    QList<TLineaDiario> lineas;
    qsizetype inicio = 0;
    int saltadas = 0;
    while (inicio < bytes.size()) {
        const qsizetype fin = bytes.indexOf('\n', inicio);
        // A tail with no line end is left unread; `inicio` stays at its start, so a later read
        // starts again from there.
        if (fin < 0) break;
        QByteArrayView linea = bytes.sliced(inicio, fin - inicio);
        // NUL blocks a power cut leaves before a line belong to no line.
        while (!linea.isEmpty() && linea.front() == '\0')
            linea = linea.sliced(1);
        if (!linea.isEmpty()) {
            if (auto l = LeerLinea(linea))
                lineas.append(std::move(*l));
            else
                ++saltadas;
        }
        inicio = fin + 1;
    }
    if (completo) *completo = inicio;
    // The unfinished tail is counted as one bad line; leerArchivo takes it off again when
    // `completo` falls short of the buffer.
    if (malas) *malas = saltadas + (inicio < bytes.size() ? 1 : 0);
    return lineas;
}
