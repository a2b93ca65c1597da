/*
 * Shows the key help window: a read-only two-column table, one row per entry of TablaDeTeclas with
 * its keys as TextoDeTeclas writes them, and a Close button below it. Escape or the button closes
 * the window.
 */
#include "app/ventana_teclas.h"

#include "app/main_form.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TVentanaTeclas::TVentanaTeclas(QWidget* padre) : QWidget(padre, Qt::Window) {
    setWindowTitle(QStringLiteral("Teclas de KORVAL"));
    setAccessibleName(windowTitle());
    const QList<TTecla>& teclas = TablaDeTeclas();
    // The row count is set from the table before filling, so each setItem below lands in an
    // existing row.
    tabla_ = new QTableWidget(int(teclas.size()), 2, this);
    tabla_->setAccessibleName(QStringLiteral("Teclas y lo que hacen"));
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Tecla"), QStringLiteral("Qué hace")});
    tabla_->verticalHeader()->hide();
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setWordWrap(true);
    for (int i = 0; i < teclas.size(); ++i) {
        tabla_->setItem(i, 0, new QTableWidgetItem(TextoDeTeclas(teclas[i])));
        tabla_->setItem(i, 1, new QTableWidgetItem(teclas[i].que));
    }
    // Key column sized to its text first, then the last column stretched, so descriptions take
    // whatever width remains.
    tabla_->resizeColumnToContents(0);
    tabla_->horizontalHeader()->setStretchLastSection(true);
    // Each row as tall as its text wrapped at the width the window gives it.
    tabla_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
    auto* capas = new QVBoxLayout(this);
    capas->addWidget(tabla_);
    capas->addWidget(cerrar, 0, Qt::AlignRight);
    resize(620, 520);
}

void TVentanaTeclas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Any key but Escape goes on to the base handler, so normal keyboard handling still works.
    QWidget::keyPressEvent(e);
}
