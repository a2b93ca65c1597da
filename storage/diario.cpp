#include "storage/diario.h"

#include "general/errores.h"
#include "general/general.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes compared to tell a journal that grew from one rewritten.
constexpr qsizetype kCola = 64;

bool EsHex16(QStringView v) {
    if (v.size() != 16) return false;
    for (QChar c : v)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

int Abrir(const QString& ruta, int modo) {
    int fd;
    do
        fd = ::open(QFile::encodeName(ruta).constData(), modo | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                    0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

struct Cerrar {
    int fd;
    ~Cerrar() {
        if (fd >= 0) ::close(fd);
    }
};

QString MensajeDiario(const QString& que) {
    return QStringLiteral("La carpeta «%1» de los datos %2").arg(kCarpetaDiario, que);
}

} // namespace

QByteArray Huella(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString CarpetaPropiaDelEquipo() {
    if (!MotivoSinCarpetaPersonal().isEmpty()) return QString();
    const QString raiz = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return raiz.isEmpty() || !QFileInfo(raiz).isAbsolute() ? QString() : raiz;
}

bool EsNombreDeDiario(const QString& nombre) {
    if (nombre.size() < 27 || !nombre.endsWith(QLatin1String(".kvd"))) return false;
    if (!EsHex16(QStringView(nombre).left(16)) || nombre[16] != u'-') return false;
    for (int i = 17; i < 23; ++i)
        if (!nombre[i].isDigit()) return false;
    return nombre[23] == u'.' || nombre[23] == u' ';
}

TDiario::TDiario(const QString& carpetaDatos, const QString& carpetaPropia,
                 const QByteArray& maquina)
    : carpeta_(carpetaDatos), carpetaDiario_(CombinePath(carpetaDatos, kCarpetaDiario)) {
    // One identity per data folder, so each folder's sequence numbers run without gaps.
    const QString real = QFileInfo(carpetaDatos).canonicalFilePath();
    const QByteArray clave =
        Huella(QFile::encodeName(real.isEmpty() ? carpetaDatos : real)).left(16);
    QDir().mkpath(carpetaPropia);
    rutaEquipo_ =
        CombinePath(carpetaPropia, QStringLiteral("equipo-") + QString::fromLatin1(clave));
    cargarEquipo(maquina);
}

TDiario::~TDiario() {
    if (fdEquipo_ >= 0) ::close(fdEquipo_);
}

void TDiario::cargarEquipo(const QByteArray& maquina) {
    maquina_ = maquina.toHex().left(64);
    fdEquipo_ = Abrir(rutaEquipo_, O_RDWR | O_CREAT);
    if (fdEquipo_ < 0) throw ErrorDeErrno(errno);
    QByteArray texto(4096, '\0');
    const ssize_t n = ::pread(fdEquipo_, texto.data(), texto.size(), 0);
    texto.truncate(n > 0 ? n : 0);
    QHash<QByteArray, QByteArray> v;
    for (const QByteArray& linea : texto.split('\n')) {
        const qsizetype e = linea.indexOf(' ');
        if (e > 0) v.insert(linea.left(e), linea.mid(e + 1));
    }
    equipo_ = v.value("id");
    secuencia_ = v.value("secuencia").toLongLong();
    reloj_ = v.value("reloj").toLongLong();
    ultimoDiario_ = QString::fromLatin1(v.value("diario"));
    ultimoLargo_ = v.value("largo").toLongLong();
    // A home folder copied to another machine, or a journal shorter than this computer left it
    // (a backup restored): the lines written since would be issued again under the same names.
    bool nueva = !EsHex16(QString::fromLatin1(equipo_)) || v.value("maquina") != maquina_;
    if (!nueva && !ultimoDiario_.isEmpty()) {
        const TIdentidad d = IdentidadDe(CombinePath(carpetaDiario_, ultimoDiario_));
        if (d.tam < ultimoLargo_) nueva = true;
    }
    if (nueva) nuevaIdentidad();
}

void TDiario::nuevaIdentidad() {
    quint64 n = QRandomGenerator::system()->generate64();
    equipo_ = QByteArray::number(n, 16).rightJustified(16, '0');
    secuencia_ = 0;
    // The clock goes on from the highest one issued: a clock once issued is never issued again.
    ultimoDiario_.clear();
    ultimoLargo_ = 0;
    guardarEquipo();
}

void TDiario::guardarEquipo() {
    // A cache of this computer's own state: not flushed; after a crash the journal's lines give
    // the highest sequence and clock again.
    const QByteArray texto =
        "KORVAL equipo 1\nid " + equipo_ + "\nmaquina " + maquina_ + "\nsecuencia " +
        QByteArray::number(secuencia_) + "\nreloj " + QByteArray::number(reloj_) + "\ndiario " +
        QFile::encodeName(ultimoDiario_) + "\nlargo " + QByteArray::number(ultimoLargo_) + "\n";
    if (::pwrite(fdEquipo_, texto.constData(), size_t(texto.size()), 0) == texto.size() &&
        ::ftruncate(fdEquipo_, texto.size()) != 0)
        return; // a cache: the journal's own lines say the same
}

QString TDiario::nombreDiario(qint64 reloj) const {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(reloj, Qt::UTC);
    return QString::fromLatin1(equipo_) + u'-' + t.toString(QStringLiteral("yyyyMM")) +
           QStringLiteral(".kvd");
}

const QList<TLineaDiario>& TDiario::LineasDe(const QString& archivo) const {
    static const QList<TLineaDiario> ninguna;
    const auto it = porArchivo_.constFind(archivo);
    return it == porArchivo_.cend() ? ninguna : *it;
}

TRepeticion TDiario::Repeticion(const QString& archivo, int filas, int columnas) const {
    const QList<TLineaDiario>& lineas = LineasDe(archivo);
    const auto it = repeticiones_.constFind(archivo);
    if (it != repeticiones_.cend() && it->lineas == lineas.size() && it->rep.Filas() == filas &&
        it->rep.Columnas() == columnas)
        return it->rep; // shared until the caller changes its copy
    TCache c{TRepeticion::De(lineas, filas, columnas), lineas.size(), {}};
    for (const TLineaDiario& l : lineas)
        if (c.ultima.equipo.isEmpty() || AntesEnElOrden(c.ultima, l)) c.ultima = l;
    repeticiones_.insert(archivo, c);
    return c.rep;
}

void TDiario::tomar(TLineaDiario l, QStringList* cambiados) {
    const QPair<QByteArray, qint64> clave{l.equipo, l.secuencia};
    if (vistas_.contains(clave)) return;
    vistas_.insert(clave);
    reloj_ = std::max(reloj_, l.reloj);
    if (l.equipo == equipo_) secuencia_ = std::max(secuencia_, l.secuencia);
    if (!l.huella.isEmpty()) huellas_.insert(l.huella);
    for (const QByteArray& a : std::as_const(l.archivos)) {
        const QString archivo = QFile::decodeName(a);
        if (!l.Conocida()) deOtraVersion_.insert(archivo);
        if (cambiados && !cambiados->contains(archivo)) cambiados->append(archivo);
        QList<TLineaDiario>& lineas = porArchivo_[archivo];
        // A line after every other one in the order carries the replay on; any other makes it
        // be worked out again.
        auto c = repeticiones_.find(archivo);
        if (c != repeticiones_.end()) {
            if (c->lineas == lineas.size() && AntesEnElOrden(c->ultima, l)) {
                c->rep.Aplicar(l);
                c->ultima = l;
                ++c->lineas;
            } else {
                repeticiones_.erase(c);
            }
        }
        lineas.append(l);
    }
}

TLecturaDiarios::TArchivo TDiario::leerArchivo(const QString& carpeta, const QString& nombre,
                                               TLeido previo) {
    TLecturaDiarios::TArchivo a;
    a.nombre = nombre;
    a.leido = previo;
    const QString ruta = CombinePath(carpeta, nombre);
    const int fd = Abrir(ruta, O_RDONLY);
    if (fd < 0) return a; // gone meanwhile, or a link: never followed
    const Cerrar cerrar{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return a;
    const bool mismo = previo.identidad.dispositivo == quint64(st.st_dev) &&
                       previo.identidad.inodo == quint64(st.st_ino) && st.st_size >= previo.leido;
    qint64 desde = 0;
    if (mismo && previo.leido > 0) {
        // Read on past what was read when the part read is still there as it was.
        QByteArray cola(previo.cola.size(), '\0');
        if (::pread(fd, cola.data(), size_t(cola.size()), previo.leido - cola.size()) ==
                cola.size() &&
            cola == previo.cola)
            desde = previo.leido;
    }
    a.desde = desde;
    if (desde == st.st_size && desde > 0) return a;
    QByteArray bytes(st.st_size - desde, '\0');
    qsizetype hecho = 0;
    while (hecho < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + hecho, size_t(bytes.size() - hecho), desde + hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        hecho += n;
    }
    bytes.truncate(hecho);
    qsizetype completo = 0;
    int malas = 0;
    a.lineas = LeerLineas(bytes, &completo, &malas);
    a.malas = malas - (completo < bytes.size() ? 1 : 0);
    a.leido.identidad.dispositivo = quint64(st.st_dev);
    a.leido.identidad.inodo = quint64(st.st_ino);
    a.leido.identidad.tam = st.st_size;
    a.leido.leido = desde + completo;
    const QByteArray leidoAhora = bytes.left(completo);
    a.leido.cola = desde == 0 ? leidoAhora.right(kCola) : (previo.cola + leidoAhora).right(kCola);
    return a;
}

void TDiario::incorporar(const TLecturaDiarios::TArchivo& a, bool posiciones,
                         QStringList* cambiados) {
    // A computer's own journal (not a conflict copy): what it holds is remembered, so that a
    // journal that comes back without some of its lines is told.
    const QByteArray dueno = QFile::encodeName(a.nombre.left(16));
    if (posiciones && a.nombre.size() == 27 && dueno != equipo_) {
        QSet<qint64>& suyas = enSuDiario_[a.nombre];
        QSet<qint64> ahora;
        for (const TLineaDiario& linea : a.lineas)
            if (linea.equipo == dueno) ahora.insert(linea.secuencia);
        if (a.desde == 0) {
            for (qint64 sec : std::as_const(suyas))
                if (!ahora.contains(sec)) faltan_.append({dueno, sec});
            suyas = ahora;
        } else {
            suyas.unite(ahora);
        }
    }
    for (const TLineaDiario& linea : a.lineas)
        tomar(linea, cambiados);
    malas_ += a.malas;
    if (posiciones) leidos_[a.nombre] = a.leido;
}

std::function<TLecturaDiarios()> TDiario::Lector() const {
    return [carpeta = carpetaDiario_, leidos = leidos_, generacion = lecturas_] {
        TLecturaDiarios l;
        l.generacion = generacion;
        struct stat st;
        if (::lstat(QFile::encodeName(carpeta).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return l;
        const QStringList nombres =
            QDir(carpeta).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
        for (const QString& nombre : nombres)
            if (EsNombreDeDiario(nombre))
                l.archivos.append(leerArchivo(carpeta, nombre, leidos.value(nombre)));
        return l;
    };
}

QStringList TDiario::Incorporar(const TLecturaDiarios& lectura) {
    QStringList cambiados;
    // A read made here since the reader set out knows better how far each journal is read.
    const bool posiciones = lectura.generacion == lecturas_;
    leido_ = true;
    ++lecturas_;
    for (const TLecturaDiarios::TArchivo& a : lectura.archivos)
        incorporar(a, posiciones, &cambiados);
    if (!faltan_.isEmpty()) {
        QList<TLineaDiario> lineas;
        QSet<QPair<QByteArray, qint64>> buscadas(faltan_.cbegin(), faltan_.cend());
        for (const QList<TLineaDiario>& delArchivo : std::as_const(porArchivo_))
            for (const TLineaDiario& l : delArchivo)
                if (buscadas.remove({l.equipo, l.secuencia})) lineas.append(l);
        faltan_.clear();
        try {
            const TCerrojo cerrojo(carpeta_, kEsperaCerrojoVentanaMs);
            reanexar(lineas);
        } catch (const ErrorKorval&) {
            // Not now: they are still held here, and the next change of that journal tries again.
        }
    }
    return cambiados;
}

QStringList TDiario::Leer() {
    return Incorporar(Lector()());
}

void TDiario::reanexar(const QList<TLineaDiario>& lineas) {
    if (lineas.isEmpty()) return;
    QByteArray bytes;
    for (const TLineaDiario& l : lineas)
        bytes += FormatearLinea(l);
    anexarBytes(nombreDiario(std::max(reloj_, QDateTime::currentMSecsSinceEpoch())), bytes,
                nullptr);
    largoAntesDelAnexo_ = -1;
    guardarEquipo();
    reanexadas_ += int(lineas.size());
}

void TDiario::Anexar(QList<TLineaDiario>& lineas, qint64 relojPared) {
    Numerar(lineas, relojPared);
    Escribir(lineas);
}

void TDiario::Numerar(QList<TLineaDiario>& lineas, qint64 relojPared) {
    // Another process of this computer (a second window, the command line) may have written
    // since: its sequence numbers and clock go on here.
    QByteArray texto(4096, '\0');
    const ssize_t n = ::pread(fdEquipo_, texto.data(), texto.size(), 0);
    texto.truncate(n > 0 ? n : 0);
    for (const QByteArray& linea : texto.split('\n')) {
        if (linea.startsWith("id ") && linea.mid(3) != equipo_) break;
        if (linea.startsWith("secuencia "))
            secuencia_ = std::max(secuencia_, linea.mid(10).toLongLong());
        if (linea.startsWith("reloj ")) reloj_ = std::max(reloj_, linea.mid(6).toLongLong());
    }
    for (TLineaDiario& l : lineas) {
        l.equipo = equipo_;
        l.secuencia = ++secuencia_;
        l.reloj = reloj_ = std::max(relojPared, reloj_ + 1);
        for (TLugarCelda& c : l.celdas)
            if (c.nueva && c.fila.startsWith('@')) c.fila = l.NombreDeFila(c.fila.mid(1).toInt());
    }
}

qint64 TDiario::anexarBytes(const QString& nombre, QByteArray bytes, TIdentidad* identidad) {
    // A "diario" that is a link is never followed: lines written there would be another
    // folder's.
    struct stat st;
    const QByteArray carpeta = QFile::encodeName(carpetaDiario_);
    if (::lstat(carpeta.constData(), &st) != 0) {
        if (errno != ENOENT) throw ErrorDeErrno(errno);
        if (::mkdir(carpeta.constData(), 0777) != 0 && errno != EEXIST) throw ErrorDeErrno(errno);
        if (::lstat(carpeta.constData(), &st) != 0) throw ErrorDeErrno(errno);
    }
    if (S_ISLNK(st.st_mode)) throw ErrorKorval(MensajeDiario(QStringLiteral("es un enlace")));
    if (!S_ISDIR(st.st_mode)) throw ErrorKorval(MensajeDiario(QStringLiteral("no es una carpeta")));
    const QString ruta = CombinePath(carpetaDiario_, nombre);
    // Read too: the last byte tells whether the journal ends in a line end.
    const int fd = Abrir(ruta, O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0) {
        if (errno == ELOOP)
            throw ErrorKorval(MensajeDiario(QStringLiteral("tiene un enlace: ") + nombre));
        throw ErrorDeErrno(errno);
    }
    const Cerrar cerrar{fd};
    if (::fstat(fd, &st) != 0) throw ErrorDeErrno(errno);
    if (!S_ISREG(st.st_mode)) throw ErrorKorval(MensajeNoNormal(ruta));
    const qint64 largo = st.st_size;
    if (largo > 0) {
        char ultimo = '\n';
        if (::pread(fd, &ultimo, 1, largo - 1) == 1 && ultimo != '\n') bytes.prepend('\n');
    }
    try {
        EscribirTodo(fd, bytes.constData(), bytes.size());
        if (::fdatasync(fd) != 0) throw ErrorDeErrno(errno);
    } catch (...) {
        // An append cut short is cut back: the journal ends where it did, in a whole line.
        if (::ftruncate(fd, largo) != 0) {
            // Not cut back: the next append begins on a line of its own, and readers skip the
            // torn one by its checksum.
        }
        throw;
    }
    if (identidad) {
        identidad->dispositivo = quint64(st.st_dev);
        identidad->inodo = quint64(st.st_ino);
    }
    anteriorDiario_ = ultimoDiario_;
    anteriorLargo_ = ultimoLargo_;
    ultimoDiario_ = nombre;
    ultimoLargo_ = largo + bytes.size();
    return largo;
}

void TDiario::Escribir(const QList<TLineaDiario>& lineas) {
    if (lineas.isEmpty()) return;
    QByteArray bytes;
    for (const TLineaDiario& l : lineas)
        bytes += FormatearLinea(l);
    const QString nombre = nombreDiario(lineas.first().reloj);
    qint64 largo = 0;
    TIdentidad id;
    try {
        largo = anexarBytes(nombre, bytes, &id);
    } catch (...) {
        // Numbers of lines not written are issued again: the sequence has no gap.
        secuencia_ = lineas.first().secuencia - 1;
        throw;
    }
    largoAntesDelAnexo_ = largo;
    guardarEquipo();
    // Read here already: the next Leer reads on after them.
    TLeido& l = leidos_[nombre];
    const bool alDia = l.leido == largo && l.identidad.inodo == id.inodo;
    for (const TLineaDiario& linea : std::as_const(lineas))
        tomar(linea, nullptr);
    if (alDia || largo == 0) {
        l.identidad.dispositivo = id.dispositivo;
        l.identidad.inodo = id.inodo;
        l.identidad.tam = ultimoLargo_;
        l.leido = ultimoLargo_;
        // (A line end put before them when the journal had none makes the next read start over,
        // which finds the same lines.)
        l.cola = (largo == 0 ? bytes : l.cola + bytes).right(kCola);
    }
}

void TDiario::Retirar(const QList<TLineaDiario>& lineas) {
    if (lineas.isEmpty() || largoAntesDelAnexo_ < 0 || ultimoDiario_.isEmpty()) return;
    const QString ruta = CombinePath(carpetaDiario_, ultimoDiario_);
    const int fd = Abrir(ruta, O_RDWR);
    if (fd < 0) return;
    const Cerrar cerrar{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != ultimoLargo_) return;
    if (::ftruncate(fd, largoAntesDelAnexo_) != 0 || ::fdatasync(fd) != 0) return;
    leidos_.remove(ultimoDiario_);
    QSet<QPair<QByteArray, qint64>> fuera;
    for (const TLineaDiario& l : lineas)
        fuera.insert({l.equipo, l.secuencia});
    repeticiones_.clear();
    for (auto it = porArchivo_.begin(); it != porArchivo_.end();) {
        it->removeIf([&](const TLineaDiario& l) {
            return fuera.contains({l.equipo, l.secuencia});
        });
        it = it->isEmpty() ? porArchivo_.erase(it) : std::next(it);
    }
    for (const auto& k : std::as_const(fuera))
        vistas_.remove(k);
    secuencia_ = lineas.first().secuencia - 1;
    ultimoDiario_ = anteriorDiario_;
    ultimoLargo_ = anteriorLargo_;
    largoAntesDelAnexo_ = -1;
    guardarEquipo();
}
