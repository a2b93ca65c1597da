/*
 * Reads a workout-history CSV from Strong, Hevy, FitNotes or KORVAL's own export and merges it,
 * day by day, into the routine files. LeerHistorial drops a UTF-8 BOM, picks the separator from
 * the header, splits the text into records and identifies the format from the header's column
 * names. KORVAL's own lines map straight onto rows; every other format is first read into one line
 * shape, with each unreadable line skipped and its reason kept. Those lines are then grouped into
 * workouts in time order, and each exercise becomes rows of eleven cells. PlanearImportacion runs
 * AnadirEntrenos on each day's current file as a preview, ResumenImportacion turns that preview
 * into text, and ImportarDia repeats the merge on the file as it stands when it writes.
 */
#include "storage/importar.h"

#include "storage/guardado_diario.h"

#include "general/errores.h"
#include "general/general.h"
#include "storage/enlaces.h"
#include "storage/exportar.h"
#include "storage/guardado_diario.h"
#include "storage/respaldo.h"
#include "storage/rutina_archivo.h"
#include "storage/serie.h"
#include "storage/texto1252.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>

// Lower-case name of each format, the text FormatoDeNombre matches against; Auto, and any value
// the switch does not list, gives "auto".
QString NombreDeFormato(TFormatoHistorial formato) {
    switch (formato) {
    case TFormatoHistorial::Strong:
        return QStringLiteral("strong");
    case TFormatoHistorial::Hevy:
        return QStringLiteral("hevy");
    case TFormatoHistorial::FitNotes:
        return QStringLiteral("fitnotes");
    case TFormatoHistorial::Korval:
        return QStringLiteral("korval");
    case TFormatoHistorial::Auto:
        break;
    }
    return QStringLiteral("auto");
}

// Inverse of NombreDeFormato, without regard to case. An unknown name returns Auto with *valido
// false, so only valido tells "auto" apart from an unknown name; valido may be null.
TFormatoHistorial FormatoDeNombre(const QString& nombre, bool* valido) {
    for (TFormatoHistorial f :
         {TFormatoHistorial::Auto, TFormatoHistorial::Strong, TFormatoHistorial::Hevy,
          TFormatoHistorial::FitNotes, TFormatoHistorial::Korval})
        if (nombre.compare(NombreDeFormato(f), Qt::CaseInsensitive) == 0) {
            if (valido) *valido = true;
            return f;
        }
    if (valido) *valido = false;
    return TFormatoHistorial::Auto;
}

// Cell text of one set. The load is rounded to hundredths first, so 0.004 counts as zero and gives
// "PC". A negative load, as for an assisted exercise, gives "PC-" followed by its magnitude and
// "lb" in pounds. A positive RPE is added after '@', and a warm-up is wrapped in parentheses.
QString CeldaDeSerie(const TSerieImportada& s) {
    const double redondo = std::round(s.carga * 100) / 100;
    QString t;
    if (redondo == 0)
        t = QStringLiteral("PC");
    else if (redondo < 0)
        t = QStringLiteral("PC-") + CifraDeHoja(-redondo) +
            (s.libras ? QStringLiteral("lb") : QString());
    else
        t = CifraDeHoja(redondo) + (s.libras ? QStringLiteral("lb") : QString());
    if (s.rpe > 0) t += u'@' + CifraDeHoja(s.rpe);
    return s.calentamiento ? u'(' + t + u')' : t;
}

// Splits an exercise's cells into rows of eleven columns: the name, the count of work sets, the
// reps, then up to eight cells in columns 3 to 10. For example, ten cells give two rows: cells 0–7
// in the first, and cells 8–9 in the second with six columns left empty. Each row counts only its
// own cells.
QList<QStringList> FilasDeEjercicio(const QString& ejercicio,
                                    const QList<TCeldaImportada>& celdas) {
    QList<QStringList> filas;
    for (qsizetype desde = 0; desde < celdas.size(); desde += 8) {
        QStringList fila(11);
        fila[0] = ejercicio;
        int trabajo = 0;
        QList<int> repes;
        for (qsizetype k = desde; k < celdas.size() && k < desde + 8; ++k) {
            const TCeldaImportada& c = celdas[k];
            fila[3 + (k - desde)] = c.texto;
            // A distance or time cell takes a column but counts neither as a set nor as reps, so a
            // row of such cells only leaves columns 1 and 2 empty.
            if (!c.esSerie) continue;
            repes << c.repes;
            if (!c.calentamiento) ++trabajo;
        }
        // Column 2 is one number when all sets share it, or else every set's reps, warm-ups
        // included, joined by '/': reps 5, 5, 3 give "5/5/3". Column 1 leaves warm-ups out.
        if (!repes.isEmpty()) {
            fila[1] = QString::number(trabajo);
            const bool iguales =
                std::all_of(repes.begin(), repes.end(), [&](int r) { return r == repes.first(); });
            if (iguales) {
                fila[2] = QString::number(repes.first());
            } else {
                QStringList partes;
                for (int r : repes)
                    partes << QString::number(r);
                fila[2] = partes.join(u'/');
            }
        }
        filas << fila;
    }
    // The loop above makes no row for an empty list, so an exercise without cells would otherwise
    // vanish; here it gets one row holding only its name.
    if (celdas.isEmpty()) {
        QStringList fila(11);
        fila[0] = ejercicio;
        filas << fila;
    }
    return filas;
}

namespace {
// One record of the CSV: its fields and the line it began on.
struct TRegistro {
    // Line of the file, counted from 1, where the record begins; skip messages quote it.
    int linea = 0;
    // The views must not outlive the parsed text or the deque that holds the unquoted copies.
    QList<QStringView> campos; // into the text, or into `propios` for a field with quotes
};

// RFC 4180 with the given separator: quotes around a field, "" inside them; a quoted field may
// hold line ends. Lines end in CR LF, LF or CR.
QList<TRegistro> registros(const QString& texto, QChar separador, std::deque<QString>& propios) {
    // Records come back in file order, with the header first. A deque holds the copies because
    // push_back on it never moves the earlier strings, so views into them stay valid while more
    // are added.
    QList<TRegistro> r;
    TRegistro actual;
    actual.linea = 1;
    actual.campos.reserve(16);
    int linea = 1;
    const qsizetype n = texto.size();
    const QChar* t = texto.constData();
    qsizetype i = 0;
    bool finDeRegistro = false;
    while (i < n) {
        // One field, from i: a view into the text, unless quotes make it a text of its own.
        QString campo;
        bool citado = false;
        const qsizetype inicio = i;
        // Inside quotes, "" becomes one quote and line ends are kept as text. Only LF, or a CR not
        // followed by LF, advances linea, so CR LF counts once. A quote that never closes runs to
        // the end of the text.
        if (t[i] == u'"') {
            citado = true;
            ++i;
            while (i < n) {
                if (t[i] == u'"') {
                    if (i + 1 < n && t[i + 1] == u'"') {
                        campo += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (t[i] == u'\n' || (t[i] == u'\r' && !(i + 1 < n && t[i + 1] == u'\n'))) ++linea;
                campo += t[i++];
            }
        }
        // Up to the separator or the line end (what follows a closing quote is kept too).
        const qsizetype desde = i;
        // After a closing quote, text up to the separator is appended to the field, so "ab"cd
        // reads as abcd.
        while (i < n && t[i] != separador && t[i] != u'\r' && t[i] != u'\n')
            ++i;
        if (!citado) {
            // An unquoted field is a view without a copy, which keeps large files cheap; it is not
            // trimmed here.
            actual.campos << QStringView(t + inicio, i - inicio);
        } else {
            if (i > desde) campo += QStringView(t + desde, i - desde);
            propios.push_back(campo);
            actual.campos << QStringView(propios.back());
        }
        // Whether this field ended the record, through a line end or the end of the text, rather
        // than a separator.
        finDeRegistro = i >= n || t[i] != separador;
        if (i < n && t[i] == separador) {
            ++i;
            // A separator at the very end of the text leaves one empty field; the loop stops at
            // once, so that field is added here.
            if (i == n) actual.campos << QStringView();
            continue;
        }
        // CR LF is consumed as one line end; a lone CR or LF is consumed by the step below.
        if (i < n && t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ++i;
        if (i < n) ++i;
        // A blank line is no record.
        if (actual.campos.size() > 1 || citado || !actual.campos.first().isEmpty()) r << actual;
        ++linea;
        actual = TRegistro{};
        actual.linea = linea;
        actual.campos.reserve(16);
    }
    // Only a text that ends in a separator reaches here with a record still open; after a final
    // line end, the record is already added.
    if (!finDeRegistro && !actual.campos.isEmpty()) r << actual;
    return r;
}

// A number as these exports write it: "62.5", "62,5", "-20", "0"; never a thousands separator.
bool numero(QStringView texto, double& v) {
    // Takes an optional leading sign, digits, and at most one '.' or ',' as the decimal point;
    // spaces inside, a second point, or any other character fail. "62,5" gives entero 625 and
    // decimales 1, so v is 625 / 10 = 62.5. "5." gives 5, while "." alone fails because it has no
    // digits.
    const QStringView t = texto.trimmed();
    if (t.isEmpty()) return false;
    // By hand, as a whole number and a power of ten: sixty thousand lines have two or three
    // numbers each, and the locale-aware parser is slow.
    qint64 entero = 0;
    int decimales = -1, cifras = 0;
    bool negativo = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++cifras > 15) {
                // Past what an integer holds exactly: the slow way.
                QString copia = t.toString();
                copia.replace(u',', u'.');
                bool ok = false;
                v = copia.toDouble(&ok);
                return ok && std::isfinite(v);
            }
            entero = entero * 10 + (c - u'0');
            if (decimales >= 0) ++decimales;
        } else if ((c == u'.' || c == u',') && decimales < 0) {
            decimales = 0;
        } else if (i == 0 && (c == u'-' || c == u'+')) {
            negativo = c == u'-';
        } else {
            return false;
        }
    }
    if (cifras == 0) return false;
    // One division by an exact power of ten: the nearest double, as the literal gives.
    static const double potencias[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    v = double(entero) / potencias[std::max(decimales, 0)];
    if (negativo) v = -v;
    return true;
}

// Two digits at `i`, or -1.
int dosCifras(const QString& t, qsizetype i) {
    // Value of the digits at i and i+1, or -1 when either is missing or is not a digit.
    if (i + 1 >= t.size() || !t[i].isDigit() || !t[i + 1].isDigit()) return -1;
    return (t[i].unicode() - u'0') * 10 + (t[i + 1].unicode() - u'0');
}

// A date and time as these apps write them; invalid when none. Kept as a plain date and time
// (UTC, no time zone looked up): only their order matters.
QDateTime fecha(QStringView texto) {
    // The fast path takes year, month and day with the same '-' or '/' in both places, and then
    // only lengths 10, 16 or 19. For "2025-07-23 19:16:49", siglo 20 and anio 25 give 2025, and a
    // ':' at index 16 with length 19 adds the seconds 49. A length such as 17, or a separator
    // other than ' ' or 'T', gives an invalid date.
    const QString t = texto.trimmed().toString();
    // "2025-07-23", "2025-07-23 19:16:49", "2025-07-23T19:16", by hand: a ten-year export has
    // sixty thousand of them.
    if (t.size() >= 10 && (t[4] == u'-' || t[4] == u'/') && t[7] == t[4]) {
        const int siglo = dosCifras(t, 0), anio = dosCifras(t, 2), mes = dosCifras(t, 5),
                  dia = dosCifras(t, 8);
        const QDate d(siglo * 100 + anio, mes, dia);
        if (siglo < 0 || anio < 0 || !d.isValid()) return QDateTime();
        if (t.size() == 10) return QDateTime(d, QTime(0, 0), Qt::UTC);
        if (t[10] != u' ' && t[10] != u'T') return QDateTime();
        const int h = dosCifras(t, 11), m = dosCifras(t, 14);
        const bool conSegundos = t.size() == 19 && t[16] == u':';
        if ((t.size() != 16 && !conSegundos) || t[13] != u':') return QDateTime();
        const QTime hora(h, m, conSegundos ? dosCifras(t, 17) : 0);
        return h >= 0 && m >= 0 && hora.isValid() ? QDateTime(d, hora, Qt::UTC) : QDateTime();
    }
    // Hevy: "23 Jul 2025, 19:16", in English.
    const QLocale ingles(QLocale::English, QLocale::UnitedStates);
    // Each pattern is tried in turn, then a date with no time, which reads as midnight; any other
    // text is invalid.
    for (const char* f : {"d MMM yyyy, HH:mm", "d MMM yyyy, H:mm", "d MMM yyyy HH:mm"}) {
        const QDateTime d = ingles.toDateTime(t, QString::fromLatin1(f));
        if (d.isValid()) return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    const QDate d = ingles.toDate(t, QStringLiteral("d MMM yyyy"));
    return d.isValid() ? QDateTime(d, QTime(0, 0), Qt::UTC) : QDateTime();
}

// What a line of another logger says, in one shape for all of them.
struct TLinea {
    // Line number of the source record, kept for messages made after the lines are grouped.
    int numero = 0;
    QDateTime momento;
    QString entreno; // which workout: its start and name
    QString ejercicio;
    // Stays 0 when the weight is empty, which CeldaDeSerie writes as "PC".
    double peso = 0;
    bool libras = false;
    // 0 only on a line measured by distance or time.
    int repes = 0;
    // 0 means no RPE; any other value lies in 1–10, in steps of one half.
    double rpe = 0;
    bool calentamiento = false;
    double distancia = 0;
    QString unidadDistancia;
    double segundos = 0;
};

// The columns of a header, found by name without case.
struct TColumnas {
    QHash<QString, int> indice;
    // -1 when the column is absent. Header names are stored trimmed and lower-cased, and with a
    // repeated name the last column wins.
    int operator()(const char* nombre) const {
        return indice.value(QString::fromLatin1(nombre).toLower(), -1);
    }
    // True only when every name is present; extra columns never count against a format.
    bool tiene(std::initializer_list<const char*> nombres) const {
        for (const char* n : nombres)
            if ((*this)(n) < 0) return false;
        return true;
    }
};

// Written out by hand for the error messages, so it does not follow the checks below.
const char* const kBuscadas =
    "Strong (Date, Workout Name, Exercise Name, Set Order, Weight, Reps), "
    "Hevy (title, start_time, exercise_title, set_type, weight_kg o weight_lbs, reps), "
    "FitNotes (Date, Exercise, Category, Weight, Weight Unit, Reps) o "
    "KORVAL (fecha, usuario, ejercicio, series, repes, serie, peso, texto, marca, fila)";

// Strong and FitNotes share Date, Weight and Reps, so in automatic detection the order of the
// checks decides between them.
bool esStrong(const TColumnas& c) {
    return c.tiene({"Date", "Workout Name", "Exercise Name", "Set Order", "Weight", "Reps"});
}
bool esHevy(const TColumnas& c) {
    return c.tiene({"title", "start_time", "exercise_title", "set_type", "reps"}) &&
           (c("weight_kg") >= 0 || c("weight_lbs") >= 0);
}
bool esFitNotes(const TColumnas& c) {
    return c.tiene({"Date", "Exercise", "Category", "Weight", "Weight Unit", "Reps"});
}
// Columns of kColumnasHistorial are required in order up to and including "fila"; any after it may
// be missing.
bool esKorval(const TColumnas& c) {
    // The export's columns up to "fila", the ones the import reads.
    for (const char* n : kColumnasHistorial) {
        if (c(n) < 0) return false;
        if (qstrcmp(n, "fila") == 0) return true;
    }
    return true;
}

// A time as "25:00" or "1:02:03".
QString duracion(double segundos) {
    // Rounded to whole seconds: 1500 gives "25:00" and 3723 gives "1:02:03"; under an hour the
    // minutes are not padded.
    const qint64 s = qint64(std::llround(segundos));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
            .arg(s % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

// Lines are keyed by day, then by row. The first line of a row sets its name, series, reps, mark
// and position; later lines with a set number fill only their cell. Lines are skipped on an
// unreadable date, a row outside 1–100, a mark that is not a whole number, a set outside 1–8, or a
// text MotivoTextoInvalido rejects. QMap keeps days in date order and rows in row order.
void leerKorval(const QList<TRegistro>& regs, const TColumnas& col, TLecturaHistorial& r) {
    // day -> row -> its cells and mark, in the order first met
    QMap<QDate, QMap<int, TFilaImportada>> dias;
    for (qsizetype k = 1; k < regs.size(); ++k) {
        const TRegistro& g = regs[k];
        // An absent column gives index -1, which value() reads as an empty field.
        auto campo = [&](const char* n) { return g.campos.value(col(n)).toString(); };
        auto saltar = [&](const QString& por) {
            r.saltadas << QStringLiteral("línea %1: %2").arg(g.linea).arg(por);
        };
        if (campo("relleno").trimmed() == u"1") continue; // a set the export filled in
        const QDate dia = QDate::fromString(campo("fecha").trimmed(), Qt::ISODate);
        if (!dia.isValid()) {
            saltar(QStringLiteral("fecha ilegible «%1»").arg(campo("fecha")));
            continue;
        }
        bool ok = false;
        const int fila = campo("fila").trimmed().toInt(&ok);
        if (!ok || fila < 1 || fila > 100) {
            saltar(QStringLiteral("fila ilegible «%1»").arg(campo("fila")));
            continue;
        }
        const qint32 marca = campo("marca").trimmed().toInt(&ok);
        if (!ok) {
            saltar(QStringLiteral("marca ilegible «%1»").arg(campo("marca")));
            continue;
        }
        int serie = 0;
        // With no set number, the line brings only the row's first three columns.
        if (!campo("serie").trimmed().isEmpty()) {
            serie = campo("serie").trimmed().toInt(&ok);
            if (!ok || serie < 1 || serie > 8) {
                saltar(QStringLiteral("serie ilegible «%1»").arg(campo("serie")));
                continue;
            }
        }
        QStringList textos{TextoSinDefensa(campo("ejercicio")), TextoSinDefensa(campo("series")),
                           TextoSinDefensa(campo("repes")),
                           serie ? TextoSinDefensa(campo("texto")) : QString()};
        QString motivo;
        // Only the first text's reason is reported.
        for (const QString& t : textos)
            if (motivo.isEmpty()) motivo = MotivoTextoInvalido(t);
        if (!motivo.isEmpty()) {
            saltar(motivo);
            continue;
        }
        // Later lines for the same day and row never change the name, mark or position the first
        // one set.
        TFilaImportada& f = dias[dia][fila - 1];
        if (f.celdas.isEmpty()) {
            f.celdas = QStringList(11);
            f.celdas[0] = textos[0];
            f.celdas[1] = textos[1];
            f.celdas[2] = textos[2];
            f.marca = marca;
            f.fila = fila - 1;
        }
        if (serie) {
            // Set 1 goes to column 3 and set 8 to column 10. Only cells LeerSerie accepts count as
            // sets.
            f.celdas[2 + serie] = textos[3];
            if (LeerSerie(textos[3]).valida) ++r.series;
        }
    }
    for (auto d = dias.cbegin(); d != dias.cend(); ++d) {
        TEntrenoImportado e;
        e.dia = d.key();
        for (const TFilaImportada& f : d.value())
            e.filas << f;
        r.entrenos << e;
    }
}
} // namespace

// libras is the unit used when the file names none, for weight and for distance alike. ErrorKorval
// is thrown when no format matches, or when the one asked for lacks its columns.
TLecturaHistorial LeerHistorial(const QByteArray& csv, TFormatoHistorial formato, bool libras) {
    TLecturaHistorial r;
    QByteArray bytes = csv;
    // Without this, the first header name would begin with U+FEFF and match no column.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString texto = QString::fromUtf8(bytes);
    qsizetype finCabecera = 0;
    while (finCabecera < texto.size() && texto[finCabecera] != u'\r' && texto[finCabecera] != u'\n')
        ++finCabecera;
    const QStringView cabecera = QStringView(texto).left(finCabecera);
    // The older Strong export separates with ";"; the others with ",".
    const QChar separador = cabecera.count(u';') > cabecera.count(u',') ? u';' : u',';
    std::deque<QString> propios;
    const QList<TRegistro> regs = registros(texto, separador, propios);
    TColumnas col;
    // The first record is the header; each loop over the data therefore starts at record 1.
    if (!regs.isEmpty())
        for (int j = 0; j < regs.first().campos.size(); ++j)
            col.indice.insert(regs.first().campos[j].trimmed().toString().toLower(), j);
    auto reconoce = [&](TFormatoHistorial f) {
        switch (f) {
        case TFormatoHistorial::Strong:
            return esStrong(col);
        case TFormatoHistorial::Hevy:
            return esHevy(col);
        case TFormatoHistorial::FitNotes:
            return esFitNotes(col);
        case TFormatoHistorial::Korval:
            return esKorval(col);
        case TFormatoHistorial::Auto:
            break;
        }
        return false;
    };
    if (formato == TFormatoHistorial::Auto) {
        // The first format whose columns are all present wins, so a header with both Strong's and
        // FitNotes's columns reads as Strong.
        for (TFormatoHistorial f : {TFormatoHistorial::Korval, TFormatoHistorial::Hevy,
                                    TFormatoHistorial::Strong, TFormatoHistorial::FitNotes})
            if (reconoce(f)) {
                formato = f;
                break;
            }
        if (formato == TFormatoHistorial::Auto)
            throw ErrorKorval(QStringLiteral("No se reconoce el formato del archivo: se buscaban "
                                             "las columnas de ") +
                              QString::fromUtf8(kBuscadas));
    } else if (!reconoce(formato)) {
        throw ErrorKorval(QStringLiteral("El archivo no tiene las columnas de %1: se buscaban las "
                                         "de ")
                              .arg(NombreDeFormato(formato)) +
                          QString::fromUtf8(kBuscadas));
    }
    r.formato = formato;
    if (formato == TFormatoHistorial::Korval) {
        leerKorval(regs, col, r);
        return r;
    }

    // Every line in one shape.
    QList<TLinea> lineas;
    const bool hevy = formato == TFormatoHistorial::Hevy;
    const bool fitnotes = formato == TFormatoHistorial::FitNotes;
    const int cFecha = hevy ? col("start_time") : col("Date");
    const int cNombre = hevy ? col("title") : col("Workout Name");
    const int cEjercicio = hevy       ? col("exercise_title")
                           : fitnotes ? col("Exercise")
                                      : col("Exercise Name");
    // Pounds only when weight_kg is missing; with both columns, kilograms are read.
    const bool hevyLibras = hevy && col("weight_kg") < 0;
    const int cPeso = hevy ? (hevyLibras ? col("weight_lbs") : col("weight_kg")) : col("Weight");
    const int cUnidad = col("Weight Unit");
    const int cRepes = hevy ? col("reps") : col("Reps");
    const int cRpe = hevy ? col("rpe") : col("RPE");
    const int cTipo = col("set_type");
    const int cDistancia =
        hevy ? (col("distance_km") >= 0 ? col("distance_km") : col("distance_miles"))
             : col("Distance");
    const QString unidadDistanciaHevy =
        col("distance_km") >= 0 ? QStringLiteral("km") : QStringLiteral("mi");
    const int cUnidadDistancia = col("Distance Unit");
    const int cSegundos = hevy ? col("duration_seconds") : col("Seconds");
    // Only FitNotes reads a Time column; -1 makes campo return empty.
    const int cTiempo = fitnotes ? col("Time") : -1;
    QList<int> cNotas;
    // Note columns are only counted for the summary; their text is never imported.
    for (const char* n : {"Notes", "Workout Notes", "description", "exercise_notes", "Comment"})
        if (col(n) >= 0) cNotas << col(n);
    QString fechaLeida, ejercicioLeido;
    QDateTime momentoLeido;
    for (qsizetype k = 1; k < regs.size(); ++k) {
        const TRegistro& g = regs[k];
        auto campo = [&](int c) { return c >= 0 ? g.campos.value(c).trimmed() : QStringView(); };
        auto saltar = [&](const QString& por) {
            r.saltadas << QStringLiteral("línea %1: %2").arg(g.linea).arg(por);
        };
        TLinea l;
        l.numero = g.linea;
        // The lines of a workout repeat its date: read once.
        if (const QStringView f = campo(cFecha); f != fechaLeida) {
            fechaLeida = f.toString();
            momentoLeido = fecha(f);
        }
        l.momento = momentoLeido;
        if (!l.momento.isValid()) {
            saltar(QStringLiteral("fecha ilegible «%1»").arg(campo(cFecha)));
            continue;
        }
        // Two workouts with the same start text and the same name become one.
        l.entreno = fechaLeida + u'\n' + campo(cNombre).toString();
        // Each exercise's name once, shared by its lines.
        if (campo(cEjercicio) != ejercicioLeido) ejercicioLeido = campo(cEjercicio).toString();
        l.ejercicio = ejercicioLeido;
        if (l.ejercicio.isEmpty()) {
            saltar(QStringLiteral("sin ejercicio"));
            continue;
        }
        if (const QString m = MotivoTextoInvalido(l.ejercicio); !m.isEmpty()) {
            saltar(QStringLiteral("el ejercicio «%1» no se puede guardar en una rutina (%2)")
                       .arg(l.ejercicio.left(40), m));
            continue;
        }
        // An empty weight is kept as 0, not skipped.
        if (!campo(cPeso).isEmpty() && !numero(campo(cPeso), l.peso)) {
            saltar(QStringLiteral("peso ilegible «%1»").arg(campo(cPeso)));
            continue;
        }
        // Hevy follows the column chosen above; otherwise a unit starting with "lb", such as
        // "lbs", means pounds, and with no unit column the caller's default applies.
        l.libras = hevy           ? hevyLibras
                   : cUnidad >= 0 ? campo(cUnidad).startsWith(u"lb", Qt::CaseInsensitive)
                                  : libras;
        double repes = 0;
        // "8" and "8.0" both give 8 reps; "8.5" or "-1" skip the line.
        if (!campo(cRepes).isEmpty() &&
            (!numero(campo(cRepes), repes) || repes != std::floor(repes) || repes < 0)) {
            saltar(QStringLiteral("repeticiones ilegibles «%1»").arg(campo(cRepes)));
            continue;
        }
        if (!campo(cDistancia).isEmpty() && !numero(campo(cDistancia), l.distancia)) {
            saltar(QStringLiteral("distancia ilegible «%1»").arg(campo(cDistancia)));
            continue;
        }
        // Hevy follows its column name; otherwise the file's own unit, when given, or else "mi"
        // with a pounds default and "km" without.
        l.unidadDistancia = hevy ? unidadDistanciaHevy
                            : cUnidadDistancia >= 0 && !campo(cUnidadDistancia).isEmpty()
                                ? campo(cUnidadDistancia).toString()
                                : (libras ? QStringLiteral("mi") : QStringLiteral("km"));
        // "0:25:00" gives 1500 seconds. An empty Time falls back to the Seconds column.
        if (cTiempo >= 0 && !campo(cTiempo).isEmpty()) {
            const QTime t = QTime::fromString(campo(cTiempo).toString(), QStringLiteral("H:mm:ss"));
            if (!t.isValid()) {
                saltar(QStringLiteral("tiempo ilegible «%1»").arg(campo(cTiempo)));
                continue;
            }
            l.segundos = t.msecsSinceStartOfDay() / 1000.0;
        } else if (!campo(cSegundos).isEmpty() && !numero(campo(cSegundos), l.segundos)) {
            saltar(QStringLiteral("segundos ilegibles «%1»").arg(campo(cSegundos)));
            continue;
        }
        const bool medida = l.distancia > 0 || l.segundos > 0;
        // A line without reps is kept only if it measures a distance or a time.
        if (repes > 100 || (repes == 0 && !medida)) {
            saltar(repes > 100 ? QStringLiteral("%1 repeticiones: más de 100").arg(repes)
                               : QStringLiteral("una serie sin repeticiones"));
            continue;
        }
        l.repes = int(repes);
        if (!campo(cRpe).isEmpty()) {
            double rpe = 0;
            // 8.5 is kept, while 8.3 or 11 leave the line without an RPE and note it among
            // omitidos; the set itself is still imported.
            if (numero(campo(cRpe), rpe) && rpe >= 1 && rpe <= 10 && rpe * 2 == std::floor(rpe * 2))
                l.rpe = rpe;
            else
                r.omitidos << QStringLiteral("línea %1: RPE «%2» fuera de 1–10 en medios, "
                                             "se deja fuera")
                                  .arg(g.linea)
                                  .arg(campo(cRpe));
        }
        // Only "warmup", in any case, marks a warm-up; any other value, or a missing column, gives
        // a work set.
        l.calentamiento = campo(cTipo).compare(u"warmup", Qt::CaseInsensitive) == 0;
        // At most one note is counted per line.
        for (int c : cNotas)
            if (!campo(c).isEmpty()) {
                ++r.notas;
                break;
            }
        lineas << l;
    }

    // Workouts in time order, each exercise's sets in the order of the file.
    struct TEntreno {
        // Taken from the workout's first line.
        QDateTime momento;
        // Line number of the first line, which breaks ties between workouts with the same moment.
        int primera = 0;
        QStringList orden;                             // exercises as first met
        QHash<QString, QList<TCeldaImportada>> celdas; // exercise -> its cells
    };
    QHash<QString, int> indice;
    QList<TEntreno> entrenos;
    for (const TLinea& l : lineas) {
        // FitNotes has no workouts: a day is one.
        const QString clave = fitnotes ? l.momento.date().toString(Qt::ISODate) : l.entreno;
        auto it = indice.find(clave);
        if (it == indice.end()) {
            it = indice.insert(clave, int(entrenos.size()));
            entrenos << TEntreno{l.momento, l.numero, {}, {}};
        }
        TEntreno& e = entrenos[*it];
        // An exercise takes its place in the order on the first line met for it.
        if (!e.celdas.contains(l.ejercicio)) e.orden << l.ejercicio;
        TCeldaImportada c;
        // A line with reps becomes a set. Any other line becomes its distance, a space and its
        // unit, followed by its duration, as in CifraDeHoja of 5, " km", then "25:00".
        if (l.repes > 0) {
            TSerieImportada s;
            s.carga = l.peso;
            s.libras = l.libras;
            s.rpe = l.rpe;
            s.calentamiento = l.calentamiento;
            s.repes = l.repes;
            c.texto = CeldaDeSerie(s);
            c.esSerie = true;
            c.calentamiento = l.calentamiento;
            c.repes = l.repes;
            ++r.series;
        } else {
            QStringList partes;
            if (l.distancia > 0) partes << CifraDeHoja(l.distancia) + u' ' + l.unidadDistancia;
            if (l.segundos > 0) partes << duracion(l.segundos);
            c.texto = partes.join(u' ');
            // Never a text the reader would take for a set, nor one the file cannot hold.
            if (LeerSerie(c.texto).valida || !MotivoTextoInvalido(c.texto).isEmpty()) {
                r.saltadas << QStringLiteral("línea %1: distancia o tiempo que no se puede "
                                             "guardar «%2»")
                                  .arg(l.numero)
                                  .arg(c.texto);
                continue;
            }
        }
        e.celdas[l.ejercicio] << c;
    }
    // Stable, so workouts with the same moment and first line keep their file order.
    std::stable_sort(entrenos.begin(), entrenos.end(), [](const TEntreno& a, const TEntreno& b) {
        return a.momento != b.momento ? a.momento < b.momento : a.primera < b.primera;
    });
    for (const TEntreno& e : entrenos) {
        TEntrenoImportado w;
        w.dia = e.momento.date();
        for (const QString& ejercicio : e.orden)
            for (const QStringList& f : FilasDeEjercicio(ejercicio, e.celdas.value(ejercicio)))
                w.filas << TFilaImportada{f, 0, -1};
        r.entrenos << w;
    }
    return r;
}

// A workout whose rows all exist on the day, counted with repeats, is a repeat and adds nothing.
// Its rows are used up, so an identical second workout in the same import needs rows of its own.
// Any other workout adds all its rows, even those already present: with rows X and Y on the day,
// [X, Y] repeats, and [X, Z] adds both X and Z. A and C change only when cambia is set.
TAnadido AnadirEntrenos(TTabla& A, TMarcas& C, const QList<QList<TFilaImportada>>& entrenos) {
    TAnadido r;
    // The rows the day holds, as a multiset of their exact text: a workout whose rows are all
    // there was imported before. An empty row counts by its mark (KORVAL's own CSV brings marked
    // empty rows back).
    auto clave = [](const QStringList& celdas, qint32 marca) {
        // Empty rows would otherwise all share one key; adding the mark tells them apart.
        return FilaVacia(celdas) ? celdas + QStringList{QString::number(marca)} : celdas;
    };
    QHash<QStringList, int> habia;
    int ultima = -1;
    for (int i = 0; i < A.size(); ++i) {
        // A row counts as used when it is not empty or its mark is not 0; ultima stays -1 on a day
        // with no used row.
        if (!FilaVacia(A[i]) || C[i] != 0) {
            habia[clave(A[i], C[i])] += 1;
            ultima = i;
        }
    }
    QList<const TFilaImportada*> nuevas;
    for (const QList<TFilaImportada>& filas : entrenos) {
        // Working on a copy leaves habia untouched when only some rows match.
        QHash<QStringList, int> quedan = habia;
        // An empty workout is never a repeat, and it adds no rows.
        bool todas = !filas.isEmpty();
        for (const TFilaImportada& f : filas) {
            auto h = quedan.find(clave(f.celdas, f.marca));
            if (h == quedan.end() || *h == 0) {
                todas = false;
                break;
            }
            --*h;
        }
        if (todas) {
            habia = quedan;
            ++r.repetidos;
            continue;
        }
        for (const TFilaImportada& f : filas)
            nuevas << &f;
    }
    r.filasNuevas = int(nuevas.size());
    if (nuevas.isEmpty()) return r;
    // KORVAL's own rows keep their places in a day with no routine; the others follow its last.
    const bool enSuSitio =
        ultima < 0 && std::all_of(nuevas.begin(), nuevas.end(), [&A](const TFilaImportada* f) {
            return f->fila >= 0 && f->fila < A.size();
        });
    // With 100 rows and ultima 94, five new rows fill 95–99; with ultima 95 they need 101 and
    // nothing is written. repetidos and filasNuevas are still returned.
    if (!enSuSitio && ultima + 1 + nuevas.size() > A.size()) {
        r.noCabe = true;
        return r;
    }
    int i = ultima + 1;
    for (const TFilaImportada* f : nuevas) {
        const int donde = enSuSitio ? f->fila : i++;
        A[donde] = f->celdas;
        C[donde] = f->marca;
    }
    r.cambia = true;
    return r;
}

// Pointers in porDia point into lectura.entrenos and are used only before lectura is moved into
// the plan at the end. Exercises are counted once by name, from column 0 of every row.
TPlanImportacion PlanearImportacion(TLecturaHistorial lectura, const QString& carpeta,
                                    const QString& usuario) {
    TPlanImportacion plan;
    QSet<QString> ejercicios;
    QMap<QDate, QList<const TEntrenoImportado*>> porDia;
    for (const TEntrenoImportado& e : lectura.entrenos) {
        porDia[e.dia] << &e;
        for (const TFilaImportada& f : e.filas)
            if (!f.celdas.value(0).isEmpty()) ejercicios.insert(f.celdas[0]);
    }
    plan.ejercicios = int(ejercicios.size());
    for (auto it = porDia.cbegin(); it != porDia.cend(); ++it) {
        TPlanDia d;
        d.dia = it.key();
        // Several workouts on one day keep the order LeerHistorial gave them.
        for (const TEntrenoImportado* e : it.value())
            d.entrenos << e->filas;
        d.ruta = CombinePath(carpeta, DayStamp(d.dia) + usuario + QStringLiteral(".kvr"));
        d.existe = QFileInfo::exists(d.ruta);
        // What the day would become, worked out on the routine as it is now and not kept: the
        // import works it out again on the disk version when it writes the day.
        TTabla A;
        TMarcas C;
        if (!d.existe) {
            // A day with no file is merged into a blank 100 × 11 routine with every mark 0.
            A = TRutina::Vacia(100, 11).A;
            C = TMarcas(100, 0);
        } else {
            try {
                LeerFilasDeRutina(d.ruta, A, C);
            } catch (const ErrorKorval& e) {
                // A day that cannot be read keeps its error, stays in the plan and is never
                // merged.
                d.error = e.mensaje();
                plan.dias << std::move(d);
                continue;
            }
        }
        const TAnadido anadido = AnadirEntrenos(A, C, d.entrenos);
        d.cambia = anadido.cambia;
        d.noCabe = anadido.noCabe;
        d.repetidos = anadido.repetidos;
        d.filasNuevas = anadido.filasNuevas;
        plan.dias << std::move(d);
    }
    plan.lectura = std::move(lectura);
    return plan;
}

// hechos and fallidos may be null, as before any day is written. plan.dias comes from a QMap in
// date order, so its first and last days give the range.
QString ResumenImportacion(const TPlanImportacion& plan, const QList<QDate>* hechos,
                           const QStringList* fallidos) {
    const TLecturaHistorial& l = plan.lectura;
    QStringList r;
    r << QStringLiteral("Formato: %1").arg(NombreDeFormato(l.formato));
    auto texto = [](const QDate& d) { return d.toString(Qt::ISODate); };
    if (plan.dias.isEmpty()) {
        r << QStringLiteral("No hay nada que importar.");
    } else {
        r << QStringLiteral("Días: %1 (del %2 al %3); ejercicios: %4; series: %5")
                 .arg(plan.dias.size())
                 .arg(texto(plan.dias.first().dia), texto(plan.dias.last().dia))
                 .arg(plan.ejercicios)
                 .arg(l.series);
    }
    QStringList conRutina, iguales, noCaben, ilegibles;
    int cambian = 0;
    for (const TPlanDia& d : plan.dias) {
        if (d.cambia) ++cambian;
        if (d.existe && d.cambia) conRutina << texto(d.dia);
        // A day with nothing new, no error and room to spare counts as already imported.
        if (!d.cambia && d.error.isEmpty() && !d.noCabe) iguales << texto(d.dia);
        if (d.noCabe) noCaben << texto(d.dia);
        if (!d.error.isEmpty()) ilegibles << texto(d.dia) + QStringLiteral(": ") + d.error;
    }
    r << QStringLiteral("Días que se escriben: %1").arg(cambian);
    if (!conRutina.isEmpty())
        r << QStringLiteral("Días que ya tienen rutina (las filas se añaden al final): ") +
                 conRutina.join(QStringLiteral(", "));
    if (!iguales.isEmpty())
        r << QStringLiteral("Días ya importados, que no cambian: ") +
                 iguales.join(QStringLiteral(", "));
    if (!noCaben.isEmpty())
        r << QStringLiteral("Días en los que no caben las filas, que se dejan como estaban: ") +
                 noCaben.join(QStringLiteral(", "));
    if (!ilegibles.isEmpty())
        r << QStringLiteral("Días cuya rutina no se pudo leer, que se dejan como estaban: ") +
                 ilegibles.join(QStringLiteral("; "));
    if (!l.saltadas.isEmpty()) {
        r << QStringLiteral("Líneas saltadas: %1").arg(l.saltadas.size());
        for (const QString& s : l.saltadas)
            r << QStringLiteral("  ") + s;
    }
    if (!l.omitidos.isEmpty()) {
        r << QStringLiteral("Datos que se dejan fuera: %1").arg(l.omitidos.size());
        for (const QString& s : l.omitidos)
            r << QStringLiteral("  ") + s;
    }
    if (l.notas > 0) r << QStringLiteral("Notas que no se importan: %1").arg(l.notas);
    if (hechos) r << QStringLiteral("Días escritos: %1").arg(hechos->size());
    if (fallidos && !fallidos->isEmpty()) {
        r << QStringLiteral("Días que no se pudieron escribir, que se dejan como estaban:");
        for (const QString& f : *fallidos)
            r << QStringLiteral("  ") + f;
    }
    return r.join(u'\n');
}

// Every failure is thrown as ErrorKorval; a day with nothing new returns without a backup or a
// write.
void ImportarDia(const TPlanDia& dia, const QString& carpeta, const QString& usuario,
                 const QDateTime& momento, int esperaMs, TDiario* diario) {
    // Never through a planted link, not even to copy what it leads to.
    ComprobarEnlaceDeDatos(dia.ruta);
    TRutina r = TRutina::Vacia(100, 11);
    r.usuario = usuario;
    r.dia = dia.dia;
    CargarRutina(r, dia.ruta);
    if (diario) {
        const TRepeticion rep =
            diario->Repeticion(QFileInfo(dia.ruta).fileName(), r.filas(), r.columnas());
        if (!rep.Vacia()) {
            // The routine as the lines make it; the file is looked at again when it is saved.
            PonerRepeticion(r, rep);
            r.identidad = TIdentidad();
        }
    }
    // The rows go onto the routine as it is now, not as the preview read it: another program
    // may have changed it since.
    TTabla A = r.A;
    TMarcas C = r.C;
    const TAnadido anadido = AnadirEntrenos(A, C, dia.entrenos);
    if (anadido.noCabe)
        throw ErrorKorval(QStringLiteral("las filas ya no caben: la rutina cambió desde la vista "
                                         "previa"));
    // Returning here, before the backup, leaves the disk untouched when every workout is already
    // there.
    if (!anadido.cambia) return;
    // The version before the import is kept; a day made anew has none.
    if (r.identidad.existe) RespaldarArchivo(carpeta, r.ruta, momento);
    const TCambio cambio = TCambio::DeTodo(r, A, C);
    const TGuardado g = diario ? GuardarConDiario(r, cambio, carpeta, momento, esperaMs, *diario)
                               : GuardarCambio(r, cambio, carpeta, momento, esperaMs);
    if (!g.guardado)
        throw ErrorKorval(QStringLiteral("Otro programa cambió la rutina mientras se importaba"));
    if (!g.errorTrasGuardar.isEmpty()) throw ErrorKorval(g.errorTrasGuardar);
}
