# Checks that a Windows program carries its resources:
#   cmake -DPROGRAM=x.exe -DNAME=x -DVERSION=1.2.3 -DPRODUCT=... -DLANGUAGE=0409
#         -DDESCRIPTION=... -P CheckWindowsResources.cmake
# its version information (UTF-16 key and value pairs, as Windows' Details tab
# reads them, in a string table and a translation for LANGUAGE with Unicode),
# its icon, the version information and the icon filed under LANGUAGE in the
# resource directory, and its manifest (UTF-8 text): asInvoker, and Windows 7
# to 11.
file(READ "${PROGRAM}" image HEX)

# The unsigned little-endian number of `size` bytes at byte `offset` (a
# number or a sum) of the image.
function(read_number offset size out)
  math(EXPR start "(${offset}) * 2")
  math(EXPR length "${size} * 2")
  string(SUBSTRING "${image}" ${start} ${length} hex)
  set(value "")
  foreach(byte RANGE 1 ${size})
    string(SUBSTRING "${hex}" 0 2 low)
    string(SUBSTRING "${hex}" 2 -1 hex)
    set(value "${low}${value}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The file offset of the resource directory, found through the PE headers:
# its address in the data directories, and the section that holds it.
function(find_resource_directory out_base out_rva)
  read_number(60 4 pe)
  string(SUBSTRING "${image}" 0 4 dos_magic)
  math(EXPR pe_start "${pe} * 2")
  string(SUBSTRING "${image}" ${pe_start} 8 pe_magic)
  if(NOT dos_magic STREQUAL "4d5a" OR NOT pe_magic STREQUAL "50450000")
    message(FATAL_ERROR "${PROGRAM} is not a PE image")
  endif()
  math(EXPR coff "${pe} + 4")
  math(EXPR optional "${coff} + 20")
  read_number(${coff}+2 2 sections)
  read_number(${coff}+16 2 optional_size)
  read_number(${optional} 2 optional_magic)
  # The data directories follow the fields of PE32 (0x10B) or PE32+ (0x20B);
  # the resource directory is their third entry.
  if(optional_magic EQUAL 523)
    math(EXPR directories "${optional} + 112")
  else()
    math(EXPR directories "${optional} + 96")
  endif()
  read_number(${directories}+16 4 rva)
  if(rva EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} has no resources")
  endif()
  math(EXPR section "${optional} + ${optional_size}")
  foreach(index RANGE 1 ${sections})
    read_number(${section}+8 4 virtual_size)
    read_number(${section}+12 4 virtual_address)
    read_number(${section}+20 4 raw_offset)
    math(EXPR section_end "${virtual_address} + ${virtual_size}")
    if(rva GREATER_EQUAL virtual_address AND rva LESS section_end)
      math(EXPR base "${rva} - ${virtual_address} + ${raw_offset}")
      set(${out_base} ${base} PARENT_SCOPE)
      math(EXPR delta "${virtual_address} - ${raw_offset}")
      set(${out_rva} ${delta} PARENT_SCOPE)
      return()
    endif()
    math(EXPR section "${section} + 40")
  endforeach()
  message(FATAL_ERROR "${PROGRAM}: no section holds the resource directory")
endfunction()

# The entries of the resource directory table at `offset` (from the start of
# the resource directory): "id:offset" for each, offsets without their
# subdirectory bit. Named entries come first and have no id: "name:offset".
function(read_directory offset out)
  math(EXPR table "${resource_base} + ${offset}")
  read_number(${table}+12 2 named)
  read_number(${table}+14 2 numbered)
  math(EXPR count "${named} + ${numbered}")
  set(entries "")
  set(entry "${table} + 16")
  foreach(index RANGE 1 ${count})
    read_number(${entry} 4 id)
    read_number(${entry}+4 4 target)
    math(EXPR target "${target} & 0x7FFFFFFF")
    if(id GREATER_EQUAL 2147483648)
      set(id name)
    endif()
    list(APPEND entries "${id}:${target}")
    math(EXPR entry "${entry} + 8")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Every resource as "type/name/language:data entry offset", the language in
# four hex digits.
function(list_resources out)
  set(resources "")
  read_directory(0 types)
  foreach(type_entry IN LISTS types)
    string(REPLACE ":" ";" type_entry "${type_entry}")
    list(GET type_entry 0 type)
    list(GET type_entry 1 names_offset)
    read_directory(${names_offset} names)
    foreach(name_entry IN LISTS names)
      string(REPLACE ":" ";" name_entry "${name_entry}")
      list(GET name_entry 0 name)
      list(GET name_entry 1 languages_offset)
      read_directory(${languages_offset} languages)
      foreach(language_entry IN LISTS languages)
        string(REPLACE ":" ";" language_entry "${language_entry}")
        list(GET language_entry 0 language)
        list(GET language_entry 1 data)
        math(EXPR language "${language}" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${language}" 2 -1 language)
        string(TOUPPER "000${language}" language)
        string(LENGTH "${language}" digits)
        math(EXPR first "${digits} - 4")
        string(SUBSTRING "${language}" ${first} 4 language)
        list(APPEND resources "${type}/${name}/${language}:${data}")
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${resources}" PARENT_SCOPE)
endfunction()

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

# The resource directory: the version information (type 16) and the icon
# (the group, type 14, and its images, type 3) each filed under LANGUAGE, and
# as many images as the group names.
find_resource_directory(resource_base resource_rva_delta)
list_resources(resources)
set(filed "")
set(icon_images 0)
set(group_images "")
foreach(resource IN LISTS resources)
  string(REGEX MATCH "^([^/]*)/([^/]*)/([0-9A-F]*):([0-9]*)$" parts "${resource}")
  set(type ${CMAKE_MATCH_1})
  set(resource_language ${CMAKE_MATCH_3})
  set(data_entry ${CMAKE_MATCH_4})
  if(NOT type MATCHES "^(16|14|3)$")
    continue()
  endif()
  list(APPEND filed "type ${type} in ${resource_language}")
  if(NOT resource_language STREQUAL LANGUAGE)
    list(APPEND missing "resource of type ${type} filed under language ${LANGUAGE} (it is under ${resource_language})")
  endif()
  if(type EQUAL 3)
    math(EXPR icon_images "${icon_images} + 1")
  elseif(type EQUAL 14)
    # The group's data: reserved, type and the number of its images.
    math(EXPR entry "${resource_base} + ${data_entry}")
    read_number(${entry} 4 data_rva)
    read_number(${data_rva}-${resource_rva_delta}+4 2 count)
    list(APPEND group_images ${count})
  endif()
endforeach()
foreach(required IN ITEMS "16|the version information" "14|an icon group" "3|icon images")
  string(REPLACE "|" ";" required "${required}")
  list(GET required 0 type)
  list(GET required 1 what)
  if(NOT filed MATCHES "type ${type} in")
    list(APPEND missing "${what} (resources of type ${type})")
  endif()
endforeach()
list(LENGTH group_images groups)
if(groups EQUAL 1 AND NOT group_images EQUAL icon_images)
  list(APPEND missing "the ${group_images} icon images its group names (it has ${icon_images})")
elseif(groups GREATER 1)
  list(APPEND missing "one icon group only (it has ${groups})")
endif()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${PROGRAM} lacks:\n  ${missing}")
endif()
list(REMOVE_DUPLICATES filed)
list(JOIN filed ", " filed)
message(STATUS "${PROGRAM}: version information, icon (${icon_images} images) and manifest present; ${filed}")
