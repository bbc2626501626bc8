// Test helpers: answering the dialogs that the code under test runs with
// exec(), and switching the language of the texts.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "settings/Language.h"

namespace qel::test {

// Runs answer once, on the first visible modal window of type T (and object
// name sName when given) that is active while the caller's dialog runs (checked on every turn of the event
// loop, so nothing depends on timing). The answer must close the dialog or
// arrange for it to be closed, or the caller's exec() never returns.
// Returns the pending answer; it is gone once it has run.
template <typename T>
QPointer<QTimer> WhenShown(std::function<void(T*)> answer, const char* sName = nullptr) {
  auto* timer = new QTimer(qApp);
  timer->setObjectName(QStringLiteral("qelPendingAnswer"));
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, sName] {
    T* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (w == nullptr || !w->isVisible()) return;
    if (sName != nullptr && w->objectName() != QLatin1String(sName)) return;
    timer->stop();
    timer->deleteLater();
    answer(w);
  });
  timer->start();
  return timer;
}

// Drops every answer that has not run (its dialog never showed) and tells
// how many there were, so that no answer leaks into the next test.
inline int DropPendingAnswers() {
  int n = 0;
  for (QTimer* t : qApp->findChildren<QTimer*>(QStringLiteral("qelPendingAnswer"), Qt::FindDirectChildrenOnly)) {
    if (!t->isActive()) continue;  // ran already, deleted soon
    ++n;
    delete t;
  }
  return n;
}

// 0 German, 1 English: every text of the translation table, as SetLanguage
// does at start-up.
inline void UseLanguage(int iLanguage) { SetLanguage(LanguageRes(), iLanguage, 0); }

}  // namespace qel::test
