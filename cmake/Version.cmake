# The program's version, defined once. The host's version resource and the component
# list ComponentList.dat are both made from it, and the host refuses to start when they
# differ. Fixed values, never the build date: builds must be reproducible.
set(QUORVEL_VERSION_MAJOR 6)
set(QUORVEL_VERSION_MINOR 0)
set(QUORVEL_VERSION_DATE 20260301)  # release date, eight digits: year, month, day
set(QUORVEL_VERSION_BUILD 1)

if(NOT QUORVEL_VERSION_DATE MATCHES "^([0-9][0-9][0-9][0-9])([0-9][0-9][0-9][0-9])$")
  message(FATAL_ERROR "QUORVEL_VERSION_DATE must be eight digits, not ${QUORVEL_VERSION_DATE}")
endif()
# The file version carries the date as two 16-bit halves (year, then month and day), which
# the host reads back as "%04d%04d".
set(QUORVEL_VERSION_DATE_HIGH ${CMAKE_MATCH_1})
math(EXPR QUORVEL_VERSION_DATE_LOW "${CMAKE_MATCH_2}")  # drops the leading zero of a month
math(EXPR QUORVEL_VERSION_DATE_HIGH "${QUORVEL_VERSION_DATE_HIGH}")
foreach(part MAJOR MINOR)
  if(QUORVEL_VERSION_${part} GREATER 65535)
    message(FATAL_ERROR "QUORVEL_VERSION_${part} must fit 16 bits")
  endif()
endforeach()
# The client version as the host forms it from the component list: "%d.%d.%s.%d".
set(QUORVEL_VERSION_TEXT
    "${QUORVEL_VERSION_MAJOR}.${QUORVEL_VERSION_MINOR}.${QUORVEL_VERSION_DATE}.${QUORVEL_VERSION_BUILD}")
# The application key the host expects in its component list.
set(QUORVEL_APPLICATION_KEY vantrel)
