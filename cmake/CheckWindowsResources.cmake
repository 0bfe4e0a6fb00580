# Checks that a Windows program carries its resources:
#   cmake -DPROGRAM=x.exe -DNAME=x -DVERSION=1.2.3 -DPRODUCT=... -DLANGUAGE=0409
#         -DDESCRIPTION=... -P CheckWindowsResources.cmake
# its version information (UTF-16 key and value pairs, as Windows' Details tab
# reads them, in a string table and a translation for LANGUAGE with Unicode)
# and its manifest (UTF-8 text): asInvoker, and Windows 7 to 11.
file(READ "${PROGRAM}" image HEX)

# The hex of `text` in UTF-16LE, for the 7-bit ASCII texts of the resources.
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

set(missing "")
# A string of the version information: its key, the key's end, padding to a
# 32-bit boundary when needed, and the value with its end.
foreach(entry IN ITEMS "ProductName=${PRODUCT}" "FileDescription=${DESCRIPTION}"
                       "FileVersion=${VERSION}" "ProductVersion=${VERSION}"
                       "OriginalFilename=${NAME}.exe")
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} key)
  math(EXPR value_start "${split} + 1")
  string(SUBSTRING "${entry}" ${value_start} -1 value)
  utf16_hex("${key}" key_hex)
  utf16_hex("${value}" value_hex)
  if(NOT image MATCHES "${key_hex}0000(0000)?${value_hex}0000")
    list(APPEND missing "version information ${key} = ${value}")
  endif()
endforeach()

# The string table's key names the language and the Unicode code page (04B0);
# the translation holds the same two as 16-bit little-endian words.
utf16_hex("${LANGUAGE}04B0" table_hex)
string(TOLOWER "${table_hex}" table_hex)
if(NOT image MATCHES "${table_hex}0000")
  list(APPEND missing "version information string table ${LANGUAGE}04B0")
endif()
utf16_hex("Translation" translation_hex)
string(TOLOWER "${LANGUAGE}" language)
string(SUBSTRING "${language}" 2 2 language_low)
string(SUBSTRING "${language}" 0 2 language_high)
if(NOT image MATCHES "${translation_hex}0000(0000)?${language_low}${language_high}b004")
  list(APPEND missing "version information translation ${LANGUAGE}, 1200")
endif()

foreach(text IN ITEMS
    "level=\"asInvoker\""
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"   # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"   # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"   # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")  # Windows 10 and 11
  string(HEX "${text}" text_hex)
  string(FIND "${image}" "${text_hex}" found)
  if(found EQUAL -1)
    list(APPEND missing "manifest text ${text}")
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${PROGRAM} lacks:\n  ${missing}")
endif()
message(STATUS "${PROGRAM}: version information and manifest present")
