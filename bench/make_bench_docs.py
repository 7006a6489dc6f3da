#!/usr/bin/env python3
"""Writes a long flat-ODT document of Ukrainian and Russian prose.

    make_bench_docs.py PAGES OUT.fodt

The prose comes from prose_uk.txt and prose_ru.txt (one paragraph a line).
Chapters alternate between the two languages; each paragraph is made from
the sentences of one or two source paragraphs in a shuffled order, with a
few names and numbers changed, and carries some bold, italic, underlined,
coloured or larger words.  Chapters open with a heading, sections with a
subheading.  The random generator is seeded, so the output is always the
same.
"""
import random
import re
import sys
from xml.sax.saxutils import escape

# Characters of body text per A4 page in 14 pt Times New Roman, line height
# 150 %, margins 3/1.5/2/2 cm, headings and spacing included (measured on
# LibreOffice's layout).
CHARS_PER_PAGE = 1680

HERE = sys.path[0]
SENTENCE = re.compile(r'[^.!?]+[.!?]+\s*')

NAMES = {
    'uk': ['Остап', 'Оксана', 'Ярослава', 'Ганна', 'Євгенія', 'Іван', 'Марта', 'Богдан', 'Ївга', 'Петро'],
    'ru': ['Аркадий', 'Соколов', 'Николай', 'Вера', 'Антон', 'Ольга', 'Фёдор', 'Зинаида', 'Григорий', 'Лидия'],
}
HEADINGS = {
    'uk': ('Розділ', ['Ранок над річкою', 'Місто і люди', 'Зимові вечори', 'Дорога на хутір', 'Ярмарок',
                      'Старий архів', 'Біля моря', 'Школа на пагорбі', 'Виноградники', 'Міст']),
    'ru': ('Глава', ['Полустанок', 'Мастерская часовщика', 'Зимний лес', 'Редакция', 'Субботние пироги',
                     'Озеро', 'Театр на окраине', 'Половодье', 'Рынок', 'Обсерватория']),
}
SUBHEADINGS = {
    'uk': ['Уранці', 'Опівдні', 'Надвечір', 'Уночі', 'Наступного дня', 'Через рік'],
    'ru': ['Утром', 'В полдень', 'Под вечер', 'Ночью', 'На следующий день', 'Год спустя'],
}
SPANS = ['TBold', 'TItalic', 'TBoldItalic', 'TUnder', 'TBig', 'TSmall', 'TRed', 'TBlue', 'TArial']


def load(lang):
    with open(f'{HERE}/prose_{lang}.txt', encoding='utf-8') as f:
        return [SENTENCE.findall(line.strip()) for line in f if line.strip()]


def vary(sentence, lang, rnd):
    words = sentence.split(' ')
    for i, w in enumerate(words):
        if w.strip('.,!?:;—') in NAMES[lang] and rnd.random() < 0.5:
            words[i] = w.replace(w.strip('.,!?:;—'), rnd.choice(NAMES[lang]))
        elif w.isdigit():
            words[i] = str(rnd.randint(2, 99))
    return ' '.join(words)


def paragraph_text(source, lang, rnd):
    picked = list(rnd.choice(source))
    if rnd.random() < 0.4:
        other = rnd.choice(source)
        picked += rnd.sample(other, min(2, len(other)))
    rnd.shuffle(picked)
    return ''.join(vary(s.strip(), lang, rnd) + ' ' for s in picked).strip()


def format_runs(text, rnd):
    words = text.split(' ')
    marks = {}
    for _ in range(rnd.randint(1, 4)):
        start = rnd.randrange(len(words))
        length = rnd.randint(1, 4)
        if all(i not in marks for i in range(start - 1, start + length + 1)):
            marks[start] = (start + length, rnd.choice(SPANS))
    out, i = [], 0
    while i < len(words):
        if i in marks:
            end, style = marks[i]
            out.append(f'<text:span text:style-name="{style}">{escape(" ".join(words[i:end]))}</text:span>')
            i = end
        else:
            out.append(escape(words[i]))
            i += 1
    return ' '.join(out)


def body(pages):
    rnd = random.Random(20250301)
    prose = {'uk': load('uk'), 'ru': load('ru')}
    parts, chars, chapter = [], 0, 0
    while chars < pages * CHARS_PER_PAGE:
        chapter += 1
        lang = 'uk' if chapter % 2 else 'ru'
        word, titles = HEADINGS[lang]
        title = f'{word} {chapter}. {titles[(chapter // 2) % len(titles)]}'
        style = 'PHeadUk' if lang == 'uk' else 'PHeadRu'
        parts.append(f'<text:p text:style-name="{style}">{escape(title)}</text:p>')
        for section in range(rnd.randint(3, 5)):
            sub = SUBHEADINGS[lang][section % len(SUBHEADINGS[lang])]
            parts.append(f'<text:p text:style-name="PSub{lang.title()}">{escape(sub)}</text:p>')
            for _ in range(rnd.randint(3, 7)):
                text = paragraph_text(prose[lang], lang, rnd)
                chars += len(text)
                parts.append(f'<text:p text:style-name="PBody{lang.title()}">{format_runs(text, rnd)}</text:p>')
    return '\n'.join(parts)


HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Times New Roman" svg:font-family="'Times New Roman'" style:font-family-generic="roman" style:font-pitch="variable"/>
  <style:font-face style:name="Arial" svg:font-family="Arial" style:font-family-generic="swiss" style:font-pitch="variable"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.1cm" fo:line-height="150%"/>
   <style:text-properties style:font-name="Times New Roman" fo:font-size="14pt" fo:language="uk" fo:country="UA"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="3cm" fo:margin-right="1.5cm"/>
  </style:page-layout>
  <style:style style:name="PHeadUk" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="center" fo:margin-top="0.8cm" fo:margin-bottom="0.4cm" fo:keep-with-next="always"/>
   <style:text-properties style:font-name="Arial" fo:font-size="18pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="PHeadRu" style:family="paragraph" style:parent-style-name="PHeadUk">
   <style:text-properties fo:language="ru" fo:country="RU"/>
  </style:style>
  <style:style style:name="PSubUk" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="15pt" fo:font-weight="bold" fo:font-style="italic"/>
  </style:style>
  <style:style style:name="PSubRu" style:family="paragraph" style:parent-style-name="PSubUk">
   <style:text-properties fo:language="ru" fo:country="RU"/>
  </style:style>
  <style:style style:name="PBodyUk" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:text-align="justify" fo:text-indent="1.25cm"/>
  </style:style>
  <style:style style:name="PBodyRu" style:family="paragraph" style:parent-style-name="PBodyUk">
   <style:text-properties fo:language="ru" fo:country="RU"/>
  </style:style>
  <style:style style:name="TBold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="TItalic" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="TBoldItalic" style:family="text"><style:text-properties fo:font-weight="bold" fo:font-style="italic"/></style:style>
  <style:style style:name="TUnder" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="TBig" style:family="text"><style:text-properties fo:font-size="16pt"/></style:style>
  <style:style style:name="TSmall" style:family="text"><style:text-properties fo:font-size="12pt"/></style:style>
  <style:style style:name="TRed" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
  <style:style style:name="TBlue" style:family="text"><style:text-properties fo:color="#0000ff"/></style:style>
  <style:style style:name="TArial" style:family="text"><style:text-properties style:font-name="Arial"/></style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
 </office:master-styles>
 <office:body>
  <office:text>
'''
TAIL = '''
  </office:text>
 </office:body>
</office:document>
'''

if __name__ == '__main__':
    pages, out = int(sys.argv[1]), sys.argv[2]
    with open(out, 'w', encoding='utf-8') as f:
        f.write(HEAD + body(pages) + TAIL)
