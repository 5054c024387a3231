# Writes seed pictures with ImageMagick, one per bitmap variant the decoder reads.
# Run with -DCONVERT=<convert> -DOUT=<directory>; a missing tool leaves only the hand-made seeds.
set(variants
    "im1|-colors 2 -type Palette -compress None BMP3:"
    "im4|-colors 16 -type Palette -compress None BMP3:"
    "im8|-colors 256 -type Palette -compress None BMP3:"
    "im8-rle|-colors 256 -type Palette -compress RLE BMP3:"
    "im16-565|-define bmp:subtype=RGB565 BMP:"
    "im16-555|-define bmp:subtype=RGB555 BMP:"
    "im24|-type TrueColor BMP3:"
    "im24-core|-type TrueColor BMP2:"
    "im32|-alpha set -type TrueColorAlpha -define bmp3:alpha=true BMP3:"
    "im32-fields|-alpha set -type TrueColorAlpha BMP:")
file(MAKE_DIRECTORY "${OUT}")
foreach(variant IN LISTS variants)
  string(REPLACE "|" ";" parts "${variant}")
  list(GET parts 0 name)
  list(GET parts 1 options)
  separate_arguments(options UNIX_COMMAND "${options}")
  list(POP_BACK options format)
  execute_process(COMMAND "${CONVERT}" rose: -resize 12x8! ${options} "${format}${OUT}/${name}.bmp"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(STATUS "ImageMagick seed ${name} not written")
  endif()
endforeach()
