/*
 * FreeType modules compiled into basconst's static FreeType (Windows and
 * WebAssembly builds; see third_party/build.sh, which copies this file over
 * include/freetype/config/ftmodule.h of Debian's FreeType source).
 *
 * FreeType's stock list minus the SDF renderers (a render mode basconst does
 * not use) and the OT-SVG renderer (it draws nothing without hooks that an
 * SVG library provides). Every font driver stays, including the bitmap-font
 * drivers BDF, PCF and Windows FNT; sfnt reads WOFF 1 through zlib, and the
 * gzip stream used for .pcf.gz is not a module (the PCF driver calls it).
 * Only the modules named here are linked into a program: ftinit.c refers to
 * them, and nothing else does.
 */

FT_USE_MODULE(FT_Module_Class, autofit_module_class)
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, t1_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, cff_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, t1cid_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, pfr_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, t42_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, winfnt_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, pcf_driver_class)
FT_USE_MODULE(FT_Driver_ClassRec, bdf_driver_class)
FT_USE_MODULE(FT_Module_Class, psaux_module_class)
FT_USE_MODULE(FT_Module_Class, psnames_module_class)
FT_USE_MODULE(FT_Module_Class, pshinter_module_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
FT_USE_MODULE(FT_Renderer_Class, ft_raster1_renderer_class)

/* EOF */
