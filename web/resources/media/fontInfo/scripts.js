// Writing systems the fonts page recognises: the preview scripts (with
// samples, in tie-breaking order) and the wider coverage list used when no
// preview script is fully supported. Ranges are inclusive [start, end] pairs.

export const FALLBACK_PREVIEW_TEXT = 'Aa 123';
export const FALLBACK_GLYPH_CHARACTERS = ['A', 'a', 'B', 'b', '1', '2', '3', '&', '@', '#', '!', '?'];

const CJK = [[0x3400, 0x4dbf], [0x4e00, 0x9fff]];
const HIRAGANA = [[0x3040, 0x309f]];
const KATAKANA = [[0x30a0, 0x30ff]];

export const PREVIEW_SCRIPTS = [
  {
    id: 'japanese', label: 'Japanese', ranges: [...HIRAGANA, ...KATAKANA, ...CJK],
    detailText: 'あいうえおかきくけこ日人年',
    sampleText: 'あいうえおかきくけこさしすせそのにとはをたでしてる日人年月日時本中大小',
    requiredText: 'あいうえおかきくけこ日人年',
  },
  { id: 'han', label: 'Han', ranges: CJK, detailText: '一二三四五六七八九十', sampleText: '一二三四五六七八九十的是不了人在有和这个' },
  { id: 'hangul', label: 'Hangul', ranges: [[0xac00, 0xd7af]], detailText: '가나다라마바사', sampleText: '가나다라마바사아자차카타파하거너더러머버서' },
  { id: 'hiragana', label: 'Hiragana', ranges: HIRAGANA, detailText: 'あいうえおかきくけこ', sampleText: 'あいうえおかきくけこさしすせそたちつてとなにぬねの' },
  { id: 'katakana', label: 'Katakana', ranges: KATAKANA, detailText: 'アイウエオカキクケコ', sampleText: 'アイウエオカキクケコサシスセソタチツテトナニヌネノ' },
  {
    id: 'arabic', label: 'Arabic', ranges: [[0x0600, 0x06ff], [0x0750, 0x077f], [0x08a0, 0x08ff]],
    detailText: 'ابتثجحخدذرز', sampleText: 'ابتثجحخدذرزسشصضطظعغفقكلمنهوي',
  },
  { id: 'devanagari', label: 'Devanagari', ranges: [[0x0900, 0x097f]], detailText: 'अआइईउऊएऐओऔ', sampleText: 'अआइईउऊएऐओऔकखगघचछजझटठडढतथदधनपफबभमयरलवशषसह' },
  { id: 'bengali', label: 'Bengali', ranges: [[0x0980, 0x09ff]], detailText: 'অআইঈউঊএঐওঔ', sampleText: 'অআইঈউঊএঐওঔকখগঘচছজঝটঠডঢতথদধনপফবভমযরলশসহ' },
  { id: 'tamil', label: 'Tamil', ranges: [[0x0b80, 0x0bff]], detailText: 'அஆஇஈஉஊஎஏஐ', sampleText: 'அஆஇஈஉஊஎஏஐஒஓஔகஙசஞடணதநபமயரலவழளறன' },
  { id: 'thai', label: 'Thai', ranges: [[0x0e00, 0x0e7f]], detailText: 'กขฃคฆงจฉชซ', sampleText: 'กขฃคฆงจฉชซญฎฏฐฑฒณดตถทธนบปผพภมยรลวศษสหฬอฮ' },
  { id: 'hebrew', label: 'Hebrew', ranges: [[0x0590, 0x05ff]], detailText: 'אבגדהוזחטיכל', sampleText: 'אבגדהוזחטיכלמנסעפצקרשת' },
  { id: 'ethiopic', label: 'Ethiopic', ranges: [[0x1200, 0x137f]], detailText: 'ሀሁሂሃሄህሆለ', sampleText: 'ሀሁሂሃሄህሆለሉሊላሌልሎመሙሚማሜምሞሰሱሲሳሴስሶ' },
  { id: 'khmer', label: 'Khmer', ranges: [[0x1780, 0x17ff]], detailText: 'កខគឃងចឆជឈញ', sampleText: 'កខគឃងចឆជឈញដឋឌឍណតថទធនបផពភមយរលវសហឡអ' },
  {
    id: 'georgian', label: 'Georgian', ranges: [[0x10a0, 0x10ff], [0x2d00, 0x2d2f]],
    detailText: 'აბგდევზთიკლმ', sampleText: 'აბგდევზთიკლმნოპჟრსტუფქღყშჩცძწჭხჯჰ',
  },
  { id: 'armenian', label: 'Armenian', ranges: [[0x0530, 0x058f]], detailText: 'ԱԲԳԴԵԶԷԸԹԺԻԼ', sampleText: 'ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ' },
  { id: 'greek', label: 'Greek', ranges: [[0x0370, 0x03ff]], detailText: 'ΑΒΓΔΕΖΗΘΙΚΛΜΝ', sampleText: 'ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψω' },
  {
    id: 'cyrillic', label: 'Cyrillic', ranges: [[0x0400, 0x04ff], [0x0500, 0x052f]],
    detailText: 'АБВГДЕЁЖЗИЙКЛМ', sampleText: 'АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя',
  },
  {
    id: 'latin', label: 'Latin', ranges: [[0x0020, 0x007f], [0x00a0, 0x024f], [0x1e00, 0x1eff]],
    detailText: 'ABCDEFGHIJKLM',
    sampleText: 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?-_()[]{}@#&%+*/',
  },
];

const script = (id, label, ranges) => ({ id, label, ranges });
const symbol = (id, label, ranges) => ({ id, label, ranges, isSymbol: true });

export const COVERAGE_SCRIPTS = [
  ...PREVIEW_SCRIPTS,
  script('gujarati', 'Gujarati', [[0x0a80, 0x0aff]]),
  script('gurmukhi', 'Gurmukhi', [[0x0a00, 0x0a7f]]),
  script('telugu', 'Telugu', [[0x0c00, 0x0c7f]]),
  script('kannada', 'Kannada', [[0x0c80, 0x0cff]]),
  script('malayalam', 'Malayalam', [[0x0d00, 0x0d7f]]),
  script('lao', 'Lao', [[0x0e80, 0x0eff]]),
  script('sinhala', 'Sinhala', [[0x0d80, 0x0dff]]),
  script('khmer', 'Khmer', [[0x1780, 0x17ff]]),
  symbol('emoji', 'Emoji', [[0x1f300, 0x1faff]]),
  symbol('arrows', 'Arrows', [[0x2190, 0x21ff]]),
  symbol('math', 'Math Symbols', [[0x2200, 0x22ff]]),
  symbol('geometric', 'Geometric Shapes', [[0x25a0, 0x25ff]]),
  symbol('miscSymbols', 'Misc Symbols', [[0x2600, 0x26ff]]),
  symbol('dingbats', 'Dingbats', [[0x2700, 0x27bf]]),
];
