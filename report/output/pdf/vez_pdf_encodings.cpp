// The glyph names of the upper halves of the single-byte Windows code
// pages that differ from WinAnsi, as a font's encoding lists them.

#include "report/output/pdf/vez_pdf_encodings.h"

namespace {

// Russian.
const char* const Differences204[] = {
    "/Differences [129 /afii10052",
    "/quotesinglbase/afii10100/quotedblbase/ellipsis/dagger/daggerdbl/Euro/perthousand/afii10058/guilsinglleft/afii10059/afii10061/afii10060/afii10145/afii10099/quoteleft",
    "/quoteright/quotedblleft/quotedblright/bullet/endash/emdash/space/trademark/afii10106/guilsinglright/afii10107/afii10109/afii10108/afii10193/space/afii10062",
    "/afii10110/afii10057/currency/afii10050/brokenbar/section/afii10023/copyright/afii10053/guillemotleft/logicalnot/hyphen/registered/afii10056/degree/plusminus",
    "/afii10055/afii10103/afii10098/mu/paragraph/periodcentered/afii10071/afii61352/afii10101/guillemotright/afii10105/afii10054/afii10102/afii10104/afii10017/afii10018",
    "/afii10019/afii10020/afii10021/afii10022/afii10024/afii10025/afii10026/afii10027/afii10028/afii10029/afii10030/afii10031/afii10032/afii10033/afii10034/afii10035",
    "/afii10036/afii10037/afii10038/afii10039/afii10040/afii10041/afii10042/afii10043/afii10044/afii10045/afii10046/afii10047/afii10048/afii10049/afii10065/afii10066",
    "/afii10067/afii10068/afii10069/afii10070/afii10072/afii10073/afii10074/afii10075/afii10076/afii10077/afii10078/afii10079/afii10080/afii10081/afii10082/afii10083",
    "/afii10084/afii10085/afii10086/afii10087/afii10088/afii10089/afii10090/afii10091/afii10092/afii10093/afii10094/afii10095/afii10096/afii10097/space]",
    nullptr,
};

// Central European.
const char* const Differences238[] = {
    "/Differences [128 /Euro 140 /Sacute /Tcaron /Zcaron /Zacute",
    " 156 /sacute /tcaron /zcaron /zacute 161 /caron /breve /Lslash",
    " 165 /Aogonek 170 /Scedilla 175 /Zdotaccent 178 /ogonek /lslash",
    " 185 /aogonek /scedilla 188 /Lcaron /hungarumlaut /lcaron /zdotaccent /Racute",
    " 195 /Abreve 197 /Lacute /Cacute 200 /Ccaron 202 /Eogonek 204 /Ecaron 207 /Dcaron /Dslash",
    " 209 /Nacute /Ncaron /Oacute 213 /Ohungarumlaut 216 /Rcaron /Uring 219 /Uhungarumlaut",
    " 222 /Tcedilla 224 /racute 227 /abreve 229 /lacute /cacute /ccedilla /ccaron",
    " 234 /eogonek 236 /ecaron 239 /dcaron /dmacron /nacute /ncaron 245 /ohungarumlaut",
    " 248 /rcaron /uring 251 /uhungarumlaut 254 /tcedilla /dotaccent]",
    nullptr,
};

// Greek.
const char* const Differences161[] = {
    "/Differences [ 128 /Euro 160 /quoteleft/quoteright 175 /afii00208",
    " 180 /tonos/dieresistonos/Alphatonos",
    " 184 /Epsilontonos/Etatonos/Iotatonos",
    " 188 /Omicrontonos 190 /Upsilontonos",
    "/Omegatonos/iotadieresistonos/Alpha/Beta/Gamma/Delta/Epsilon/Zeta",
    "/Eta/Theta/Iota/Kappa/Lambda/Mu/Nu/Xi/Omicron/Pi/Rho",
    " 211 /Sigma/Tau/Upsilon/Phi",
    "/Chi/Psi/Omega/Iotadieresis/Upsilondieresis/alphatonos/epsilontonos",
    "/etatonos/iotatonos/upsilondieresistonos/alpha/beta/gamma/delta/epsilon",
    "/zeta/eta/theta/iota/kappa/lambda/mu/nu/xi/omicron/pi/rho/sigma1/sigma",
    "/tau/upsilon/phi/chi/psi/omega/iotadieresis/upsilondieresis/omicrontonos",
    "/upsilontonos/omegatonos ]",
    nullptr,
};

// Turkish.
const char* const Differences162[] = {
    "/Differences [ 128 /Euro",
    " 130 /quotesinglbase/florin/quotedblbase/ellipsis/dagger",
    " /daggerdbl/circumflex/perthousand/Scaron/guilsinglleft/OE",
    " 145 /quoteleft/quoteright/quotedblleft/quotedblright",
    " /bullet/endash/emdash/tilde/trademark/scaron/guilsinglright/oe",
    " 159 /Ydieresis 208 /Gbreve 221 /Idotaccent/Scedilla",
    " 240 /gbreve 253 /dotlessi/scedilla]",
    nullptr,
};

// Hebrew.
const char* const Differences177[] = {
    "/Differences [ 128 /Euro 130 /quotesinglbase/florin/quotedblbase/ellipsis",
    " /dagger/daggerdbl/circumflex/perthousand 139 /guilsinglleft",
    " 145 /quoteleft/quoteright/quotedblleft/quotedblright",
    " /bullet/endash/emdash/tilde/trademark 155 /perthousand",
    " 164 /afii57636 170 /multiply 186 /divide",
    " 192 /afii57799/afii57801/afii57800/afii57802/afii57793",
    " /afii57794/afii57795/afii57798/afii57797/afii57806",
    " 203 /afii57796/afii57807/afii57839/afii57645/afii57841/afii57842",
    " /afii57804/afii57803/afii57658/afii57716/afii57717/afii57718",
    " 224 /afii57664/afii57665/afii57666/afii57667/afii57668/afii57669",
    " /afii57670/afii57671/afii57672/afii57673/afii57674/afii57675",
    " /afii57676/afii57677/afii57678/afii57679/afii57680/afii57681",
    " /afii57682/afii57683/afii57684/afii57685/afii57686/afii57687",
    " /afii57688/afii57689/afii57690 253 /afii299/afii300]",
    nullptr,
};

// Arabic.
const char* const Differences178[] = {
    "/Differences [ 128 /Euro/afii57506/quotesinglbase/florin/quotedblbase",
    "/ellipsis/dagger/daggerdbl/circumflex/perthousand/afii57511",
    "/guilsinglleft/OE/afii57507/afii57508",
    " 144 /afii57509/quoteleft/quoteright/quotedblleft",
    "/quotedblright/bullet/endash/emdash",
    " 153 /trademark/afii57513/guilsinglright/oe/afii61664",
    "/afii301/afii57514 161 /afii57388",
    " 186 /afii57403 191 /afii57407",
    " 193 /afii57409/afii57410/afii57411/afii57412/afii57413",
    "/afii57414/afii57415/afii57416/afii57417/afii57418/afii57419",
    "/afii57420/afii57421/afii57422/afii57423/afii57424/afii57425",
    "/afii57426/afii57427/afii57428/afii57429/afii57430",
    " 216 /afii57431/afii57432/afii57433/afii57434/afii57440",
    "/afii57441/afii57442/afii57443/afii57444",
    " 227 /afii57445/afii57446/afii57470/afii57448/afii57449",
    "/afii57450 240 /afii57451/afii57452/afii57453/afii57454",
    "/afii57455/afii57456 248 /afii57457 250 /afii57458",
    " 253 /afii299/afii300/afii57519]",
    nullptr,
};

// Baltic.
const char* const Differences186[] = {
    "/Differences [ 128 /Euro /space /quotesinglbase /space /quotedblbase",
    " /ellipsis /dagger /daggerdbl /space /perthousand",
    " /space /guilsinglleft /space /dieresis /caron",
    " /cedilla /space /quoteleft /quoteright /quotedblleft",
    " /quotedblright /bullet /endash /emdash /space /trademark",
    " /space /guilsinglright /space /macron /ogonek /space",
    " 170 /Rcommaaccent 175 /AE 184 /oslash 186 /rcommaaccent",
    " 191 /ae /Aogonek /Iogonek /Amacron /Cacute 198 /Eogonek",
    " /Emacron /Ccaron 202 /Zacute /Edotaccent /Gcommaaccent",
    " /Kcommaaccent /Imacron /Lcommaaccent /Scaron /Nacute",
    " /Ncommaaccent /trademark /Omacron 216 /Uogonek /Lslash",
    " /Sacute /Umacron 221 /Zdotaccent /Zcaron 224 /aogonek",
    " /iogonek /amacron /cacute 230 /eogonek /emacron /ccaron",
    " 234 /zacute /edotaccent /gcommaaccent /kcommaaccent",
    " /imacron /lcommaaccent /scaron /nacute /ncommaaccent",
    " 244 /omacron 248 /uogonek /lslash /OE /umacron 253",
    " /zdotaccent /zcaron /dotaccent ]",
    nullptr,
};

// Vietnamese.
const char* const Differences163[] = {
    "/Differences [128 /Euro 142 /Zcaron 158 /zcaron]",
    nullptr,
};

}

// Picks one of the constant tables above by a Windows character set number. The tables live as
// long as the program, so the pointer stays valid and nobody frees it; a reader walks it up to the
// closing nullptr. The pieces are fragments of a single dictionary entry: the first opens
// "/Differences [" and the last holds the "]". They must therefore go out whole and in order, with
// no bytes added inside a glyph name. A number in the text sets the code of the name after it, and
// the names that follow take the next codes.
const char* const* vezPDFDifferences(int charset)
{
    // Each case returns at once, so the order of cases has no meaning. A further character set
    // needs a table ended by nullptr as well as a case here; without the nullptr a reader would
    // run past the table's end.
    switch (charset) {
    case 204:
        // Apart from the opening 129 this table holds no codes, so a glyph's code rests on how
        // many names precede it: /quotesinglbase is 130, /quoteleft 145, and /quoteright, which
        // opens the next piece, 146. A name added or dropped shifts all the later ones.
        return Differences204;
    case 238:
        // Lists mostly the codes that differ: 140 gives /Sacute, /Tcaron, /Zcaron and /Zacute the
        // codes 140 to 143, and 144 to 155 keep the base encoding. The blank before 156 in the
        // next piece matters, since without it the two pieces would join into the name /Zacute156.
        return Differences238;
    case 161:
        // Runs go on across pieces: 190 is /Upsilontonos, /Omegatonos in the next piece is 191,
        // /Alpha 193 and /Rho 209. The explicit 211 before /Sigma then steps over 210, which gets
        // no name here.
        return Differences161;
    case 162:
        // The letters that set this code page apart are few: 208, 221 and 222 for the capitals,
        // 240, 253 and 254 for the small ones. Other accented letters come from the base encoding.
        return Differences162;
    case 177:
        // The letters start at 224 with /afii57664 and run over four pieces without another
        // number, so the 27th, /afii57690, lands on 250. The 253 after it starts a new run.
        return Differences177;
    case 178:
        // Gaps are deliberate parts of the numbering: the run from 193 ends with /afii57430 at
        // 214, and the next piece resumes at 216, so 215 keeps the base encoding's multiplication
        // sign.
        return Differences178;
    case 186:
        // Here /space fills codes instead of a new number: 128 is /Euro, 129 /space, 130
        // /quotesinglbase, 131 /space. Such a code is overridden with a blank, whereas a code left
        // out of the table would keep its base glyph.
        return Differences186;
    case 163:
        // A single piece both opens and closes the entry, so a reader meets nullptr right after
        // it.
        return Differences163;
    default:
        // Not an empty list but no list at all: a caller must test for null before reading the
        // first piece, and then has no Differences entry to write.
        return nullptr;
    }
}
